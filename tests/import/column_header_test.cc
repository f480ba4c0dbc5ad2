#include "import/column_header.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gbk.h"
#include "support/gbk_text.h"

namespace tavorin {
namespace {

TextRow RowOf(const std::vector<std::string>& cells, std::string_view sheet) {
  TextRow row;
  row.Start(12);
  row.SetSheet(sheet);
  for (const std::string& cell : cells) row.AddField(cell);
  return row;
}

// A header row kept until its first tag row reads as the row itself would: for the header of every
// layout, as the export writes it (also with the empty cell behind its last comma), cut short, in
// another order, with a cell of no column, over the rows of every type, in a CSV and in a sheet.
TEST(PendingHeaderTest, ReadsAsTheRowItself) {
  std::vector<std::vector<std::string>> headers;
  for (int t = 0; t < kUserTagTypes; ++t) {
    std::vector<std::string> cells;
    for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
      cells.emplace_back(column.header);
    }
    headers.push_back(cells);
    cells.emplace_back();
    headers.push_back(cells);
    cells.pop_back();
    headers.emplace_back(cells.begin(), cells.end() - 1);
    std::swap(cells[2], cells[3]);
    headers.push_back(cells);
    cells.push_back(S("备注"_gbk));
    headers.push_back(cells);
  }
  for (const std::vector<std::string>& cells : headers) {
    for (const std::string_view sheet : {std::string_view(), std::string_view("Sheet1")}) {
      const TextRow row = RowOf(cells, sheet);
      PendingHeader pending;
      pending.Take(row);
      for (int t = 0; t < kUserTagTypes; ++t) {
        const Layout& layout = LayoutOf(static_cast<TagType>(t));
        for (const bool merging : {false, true}) {
          ReportList expected_findings;
          ReportList findings;
          const ColumnHeader expected = ReadColumnHeader(row, layout, expected_findings, merging);
          const ColumnHeader header = pending.Read(layout, findings, merging);
          const std::string what =
              cells.front() + " " + std::to_string(cells.size()) + " type " + std::to_string(t);
          EXPECT_EQ(header.layout, expected.layout) << what;
          EXPECT_EQ(header.by_name, expected.by_name) << what;
          EXPECT_EQ(header.map.fields, expected.map.fields) << what;
          EXPECT_EQ(findings.text(), expected_findings.text()) << what;
          EXPECT_EQ(findings.count(), expected_findings.count()) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavorin
