#include "workbook/xlsx_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/zip_builder.h"
#include "workbook/zip_reader.h"
#include "workbook/zip_writer.h"

namespace tavorin {
namespace {

std::string Utf8(std::string_view gbk) { return GbkToUtf8(gbk); }

// Cells out of order and given twice: the row has a field up to its highest kept cell, a cell
// given again replaces the earlier one, and text beyond the kept columns only shows.
TEST(WorkbookReaderTest, CellsOutOfOrderAndBeyondTheKeptColumns) {
  const auto cell = [](std::string_view ref, std::string_view text) {
    return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + std::string(text) +
           "</t></is></c>";
  };
  const std::string rows = "<row r=\"1\">" + cell("C1", "c") + cell("A1", "a") + cell("A1", "") +
                           "</row><row r=\"2\">" + cell("B2", "b") + cell("B2", "") +
                           "</row><row r=\"3\">" + cell("BZ3", "far") + "</row>";
  std::unique_ptr<File> file =
      MemoryFileSystem::FileOf("/w.xlsx", BuildWorkbook({{"S", SheetXml(rows)}}));
  WorkbookReader reader(*file);
  reader.OpenSheet(0);
  TextRow row;
  ASSERT_TRUE(reader.NextRow(row));
  EXPECT_EQ(row.field_count(), 3);
  EXPECT_EQ(row.Field(1), "");
  EXPECT_EQ(row.Field(3), "c");
  EXPECT_FALSE(row.IsBlank());
  ASSERT_TRUE(reader.NextRow(row));
  EXPECT_EQ(row.line_number(), 2);
  EXPECT_EQ(row.field_count(), 2);
  EXPECT_TRUE(row.IsBlank());
  EXPECT_TRUE(reader.row_shows_text());
  ASSERT_TRUE(reader.NextRow(row));
  EXPECT_EQ(row.field_count(), 0);
  EXPECT_TRUE(row.IsBlank());
  EXPECT_TRUE(reader.row_shows_text());
  EXPECT_FALSE(reader.NextRow(row));
}

// Texts longer than a cell keeps, in an inline string, a shared string and a formula's text: cut
// to kMaxCellBytes where a GBK character begins, and none of their characters counted as one GBK
// cannot hold, wherever the cut of the UTF-8 falls in a character.
TEST(WorkbookReaderTest, LongTextsAreCutBetweenCharacters) {
  // 16,384 bytes of UTF-8 end 1 byte into a character, at its end and 2 bytes into it.
  const std::string prefixes[] = {"", "a", "ab"};
  std::string rows;
  std::string shared = "<sst>";
  for (std::size_t i = 0; i < std::size(prefixes); ++i) {
    std::string text = prefixes[i];
    for (int k = 0; k < 5470; ++k) text += Utf8("中"_gbk);
    shared += "<si><t>" + text + "</t></si>";
    rows += "<row><c t=\"inlineStr\"><is><t>" + text + "</t></is></c><c t=\"s\"><v>" +
            std::to_string(i) + "</v></c><c t=\"str\"><f>A1</f><v>" + text + "</v></c></row>";
  }
  shared += "</sst>";
  std::unique_ptr<File> file =
      MemoryFileSystem::FileOf("/w.xlsx", BuildWorkbook({{"S", SheetXml(rows)}}, shared));
  WorkbookReader reader(*file);
  reader.OpenSheet(0);
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix);
    TextRow row;
    ASSERT_TRUE(reader.NextRow(row));
    std::string gbk = prefix;
    while (gbk.size() < WorkbookReader::kMaxCellBytes) gbk += "中"_gbk;
    gbk.resize(GbkCutToBytes(gbk, WorkbookReader::kMaxCellBytes).size());
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(row.Field(column), gbk) << column;
    EXPECT_EQ(row.replaced_characters(), 0u);
  }
}

}  // namespace
}  // namespace tavorin
