// Columns read by the names of their header row: moved, deleted and inserted columns of a CSV and
// of a workbook's sheets give the records of the file as the export wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "check/check_command.h"
#include "import/csv_reader.h"
#include "import/import_command.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/project_fixture.h"
#include "support/zip_builder.h"

namespace tavorin {
namespace {

using Cells = std::vector<std::string>;

// The rows of a CSV as their texts.
std::vector<Cells> Rows(const std::string& csv) {
  const auto file = MemoryFileSystem::FileOf("/t.csv", csv);
  CsvReader reader(*file);
  std::vector<Cells> rows;
  TextRow row;
  while (reader.Next(row)) {
    rows.emplace_back();
    for (int n = 1; n <= row.field_count(); ++n) rows.back().emplace_back(row.Field(n));
  }
  return rows;
}

// The CSV of `rows`, every field quoted.
std::string Csv(const std::vector<Cells>& rows) {
  std::string csv;
  for (const Cells& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) csv += ',';
      csv += '"';
      for (const char c : row[i]) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
      csv += '"';
    }
    csv += "\r\n";
  }
  return csv;
}

// A workbook of one sheet per header row of `rows`, with the rows up to the next header row.
std::string Workbook(const std::vector<Cells>& rows) {
  const auto escaped = [](const std::string& gbk) {
    std::string out;
    for (const char c : GbkToUtf8(gbk)) {
      if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else {
        out += c;
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> sheets;
  std::string xml;
  for (const Cells& row : rows) {
    const bool header = row.size() > 1 && row[1] == S("变量类型"_gbk);
    if (header && !xml.empty()) {
      sheets.emplace_back("S" + std::to_string(sheets.size() + 1), SheetXml(xml));
      xml.clear();
    }
    xml += "<row>";
    for (const std::string& cell : row) {
      xml += "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped(cell) + "</t></is></c>";
    }
    xml += "</row>";
  }
  sheets.emplace_back("S" + std::to_string(sheets.size() + 1), SheetXml(xml));
  return BuildWorkbook(sheets);
}

// Applies `edit` to the cells of every header row and of every tag row (as the header row above
// it had its cells): `edit` gets the header's cells and edits the row, header or not, in step.
std::vector<Cells> Edited(std::vector<Cells> rows,
                          const std::function<void(const Cells& header, Cells& row)>& edit) {
  Cells header;
  for (Cells& row : rows) {
    if (row.size() > 1 && row[1] == S("变量类型"_gbk)) header = row;
    edit(header, row);
  }
  return rows;
}

std::size_t IndexOf(const Cells& header, std::string_view name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

class ColumnHeaderTest : public ::testing::Test, public ProjectFixture {
 protected:
  ColumnHeaderTest() {
    Set("DEVICE.DRV", FixtureDeviceFile());
    exported_ = Rows(ExportedCsv(ImportedDatabaseBytes(FixtureTags(1)), FixtureDeviceFile()));
  }

  // Imports `bytes` as TAGNAME.CSV or TAGNAME.XLSX into a project without a database; the
  // database's bytes and the warning.
  std::pair<std::string, std::string> Import(const std::string& bytes, Format format) {
    ProjectFixture p;
    p.Set("DEVICE.DRV", FixtureDeviceFile());
    p.Set(format == Format::kCsv ? "TAGNAME.CSV" : "TAGNAME.XLSX", bytes);
    Workspace ws = p.workspace();
    const Outcome outcome = ImportCommand(ws, {format});
    EXPECT_NE(outcome, Outcome::kFailed) << (p.ui.messages.empty() ? "" : p.ui.messages[0]);
    // The check names what the import warns of.
    CheckResult result;
    EXPECT_EQ(CheckCommand(ws, result, format), Outcome::kDone);
    const std::string warning = p.ui.First("warning");
    EXPECT_EQ(result.findings_text, warning);
    return {*p.Get("TAGNAME.DB"), warning};
  }

  std::vector<Cells> exported_;
};

TEST_F(ColumnHeaderTest, MovedDeletedAndInsertedColumnsAreReadByName) {
  const auto swap_3_4 = [](const Cells&, Cells& row) {
    if (row.size() > 3) std::swap(row[2], row[3]);
  };
  const auto swap_name_and_last = [](const Cells& header, Cells& row) {
    const std::size_t end = IndexOf(header, "");  // the empty cell behind the last column
    std::swap(row[0], row[end - 1]);
  };
  const auto delete_group = [](const Cells& header, Cells& row) {
    const std::size_t at = IndexOf(header, S("报警组名"_gbk));
    if (at < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto blank_group = [](const Cells& header, Cells& row) {
    const std::size_t at = IndexOf(header, S("报警组名"_gbk));
    if (at < row.size() && row[1] != S("变量类型"_gbk)) row[at].clear();
  };
  const auto insert_note = [](const Cells& header, Cells& row) {
    (void)header;
    const bool is_header = row[1] == S("变量类型"_gbk);
    row.insert(row.begin() + 2, is_header ? S("备注"_gbk) : "note, text");
  };
  for (const Format format : {Format::kCsv, Format::kWorkbook}) {
    SCOPED_TRACE(format == Format::kCsv ? "csv" : "workbook");
    const auto bytes = [format](const std::vector<Cells>& rows) {
      return format == Format::kCsv ? Csv(rows) : Workbook(rows);
    };
    const auto [original, original_warning] = Import(bytes(exported_), format);
    EXPECT_EQ(original_warning, "");
    const auto [blanked, blanked_warning] = Import(bytes(Edited(exported_, blank_group)), format);
    EXPECT_EQ(blanked_warning, "");
    const struct {
      const char* name;
      std::function<void(const Cells&, Cells&)> edit;
      const std::string& database;
      std::string first_finding;
    } cases[] = {
        {"columns 3 and 4 swapped", swap_3_4, original,
         S("的表头各列与内存离散的列相同而顺序不同，其下内存离散各行按列名读取。"_gbk)},
        {"the name and the last column swapped", swap_name_and_last, original,
         S("的表头各列与内存离散的列相同而顺序不同，其下内存离散各行按列名读取。"_gbk)},
        {"a column deleted", delete_group, blanked,
         S("的表头缺少“报警组名”列，其下内存离散各行按列名读取，缺少的列按默认值导入。"_gbk)},
        {"a column inserted", insert_note, original,
         S("的表头“备注”不是内存离散的列，这些列未导入，其下内存离散各行按列名读取。"_gbk)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto [database, warning] = Import(bytes(Edited(exported_, c.edit)), format);
      EXPECT_EQ(database, c.database);
      const std::string first_place =
          format == Format::kCsv ? S("第1行"_gbk) : S("工作表“S1”第1行"_gbk);
      EXPECT_EQ(warning.substr(0, warning.find('\n')), first_place + c.first_finding)
          << GbkToUtf8(warning);
      // One finding for each header row, and nothing else.
      const auto lines = std::count(warning.begin(), warning.end(), '\n') + 1;
      const auto headers = std::count_if(exported_.begin(), exported_.end(), [](const Cells& r) {
        return r.size() > 1 && r[1] == S("变量类型"_gbk);
      });
      EXPECT_EQ(lines, headers) << GbkToUtf8(warning);
    }
  }
}

}  // namespace
}  // namespace tavorin
