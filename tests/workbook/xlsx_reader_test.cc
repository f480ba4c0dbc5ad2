#include "workbook/xlsx_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "base/message.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"
#include "support/zip_builder.h"
#include "workbook/workbook_error.h"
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

// Texts of ASCII alone are taken as they stand, the others converted: at every length around a
// word of eight bytes and the most a cell keeps, with the first other character at either side of
// a word's end, both give the cell's GBK text.
TEST(WorkbookReaderTest, AsciiAndOtherTextsOfEveryLength) {
  const std::string zhong = Utf8("中"_gbk);
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  std::vector<Case> cases;
  for (const std::size_t size : {1, 7, 8, 9, 16, 4095, 4096, 4097}) {
    cases.push_back({std::string(size, 'a'), std::string(std::min<std::size_t>(size, 4096), 'a')});
  }
  for (const std::size_t at : {0, 7, 8, 9}) {
    cases.push_back({std::string(at, 'b') + zhong + "c", std::string(at, 'b') + S("中"_gbk) + "c"});
  }
  cases.push_back({std::string(4095, 'd') + zhong, std::string(4095, 'd')});
  std::string rows;
  for (const Case& c : cases) {
    rows += "<row><c t=\"inlineStr\"><is><t>" + c.utf8 + "</t></is></c><c t=\"str\"><v>" + c.utf8 +
            "</v></c></row>";
  }
  std::unique_ptr<File> file =
      MemoryFileSystem::FileOf("/w.xlsx", BuildWorkbook({{"S", SheetXml(rows)}}));
  WorkbookReader reader(*file);
  reader.OpenSheet(0);
  for (const Case& c : cases) {
    TextRow row;
    ASSERT_TRUE(reader.NextRow(row));
    EXPECT_EQ(row.Field(1), c.gbk) << c.utf8.size();
    EXPECT_EQ(row.Field(2), c.gbk) << c.utf8.size();
    EXPECT_EQ(row.replaced_characters(), 0u);
  }
}

// The index of a shared string in its usual form and in the others that a number takes.
TEST(WorkbookReaderTest, SharedStringIndexesInEveryForm) {
  std::string cells;
  for (const std::string_view index : {"1", "01", " 1 ", "000000001", "0000000001"}) {
    cells += "<c t=\"s\"><v>" + std::string(index) + "</v></c>";
  }
  std::unique_ptr<File> file = MemoryFileSystem::FileOf(
      "/w.xlsx", BuildWorkbook({{"S", SheetXml("<row/><row>" + cells + "</row>")}},
                               "<sst><si><t>a</t></si><si><t>b</t></si></sst>"));
  WorkbookReader reader(*file);
  reader.OpenSheet(0);
  TextRow row;
  ASSERT_TRUE(reader.NextRow(row));
  ASSERT_TRUE(reader.NextRow(row));
  ASSERT_EQ(row.field_count(), 5);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(row.Field(n), "b") << n;
}

// Rows of plain markup are read in place, the others by the general XML reader: both must give
// the same rows and the same failures. Each case is read as it stands and with a style attribute
// on every row and cell (which the reader does not use, and which sends it the general way); the
// first row of a sheet, which follows its other markup, is always read the general way, so every
// case begins with an empty row.
TEST(WorkbookReaderTest, PlainRowsReadInPlaceAsTheGeneralReadingDoes) {
  const std::string cases[] = {
      // Every kind of cell of the export, texts with the predefined entities and an escape.
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + Utf8("名称"_gbk) +
          " &quot;a&quot; &amp; &lt;b&gt; &apos;</t></is></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
          "<c r=\"C1\"><v>1.50</v></c><c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"str\">"
          "<v>x_x000D_y</v></c><c r=\"F1\"/><c r=\"G1\" t=\"inlineStr\"><is><t "
          "xml:space=\"preserve\"> z </t></is></c><c r=\"H1\"></c><c r=\"I1\" t=\"s\"><v></v></c>"
          "</row>",
      // Rows and cells without references, out of order, given twice, beyond the kept columns.
      "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>b</t></is></c></row><row r=\"5\"><c "
      "r=\"C5\"><v>3</v></c><c r=\"A5\"><v>1</v></c><c r=\"C5\"><v></v></c></row><row "
      "r=\"4\"><c r=\"BZ4\" t=\"inlineStr\"><is><t>far</t></is></c></row><row r=\"6\"></row>",
      // Characters that GBK cannot hold; a character reference, which only the general reading
      // takes; a row across lines.
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xF0\x9F\x98\x80&#20013;</t></is></c>"
      "</row>\n<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a\nb</t></is></c></row>",
      // Markup the reading in place does not take after cells it took: a character reference
      // and a comment, in a row numbered below the one before it.
      "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row><row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v>"
      "</c><c r=\"B4\" t=\"inlineStr\"><is><t>&#20013;</t></is></c></row><row r=\"6\"><c "
      "r=\"A6\"><v>6</v></c><!-- x --></row>",
      // Failures: a cell reference, a row number, a shared string index; a row cut short; a
      // failing cell before markup that is not plain.
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A0\"><v>1</v></c></row>",
      "<row r=\"1048577\"><c r=\"A1\"><v>1</v></c></row>",
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>",
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\"><v>1</v>",
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c><c r=\"B1\"><v>&#49;</v></c></row>",
  };
  const std::string shared =
      "<sst><si><t>s0</t></si><si><t>" + Utf8("共享"_gbk) + "</t></si></sst>";
  const auto read = [&](const std::string& rows) {
    std::vector<std::string> out;
    try {
      std::unique_ptr<File> file = MemoryFileSystem::FileOf(
          "/w.xlsx", BuildWorkbook({{"S", SheetXml("<row/>" + rows)}}, shared));
      WorkbookReader reader(*file);
      reader.OpenSheet(0);
      TextRow row;
      while (reader.NextRow(row)) {
        std::string text = std::to_string(row.line_number()) + ":";
        for (int n = 1; n <= row.field_count(); ++n) text += "[" + std::string(row.Field(n)) + "]";
        text += " blank " + std::to_string(row.IsBlank()) + " shows " +
                std::to_string(reader.row_shows_text()) + " replaced " +
                std::to_string(row.replaced_characters()) + " order " +
                std::to_string(row.out_of_order()) + std::to_string(row.cells_out_of_order());
        out.push_back(text);
      }
    } catch (const WorkbookError& e) {
      out.push_back("error " + e.cause());
    }
    return out;
  };
  const auto styled = [](std::string rows) {
    for (const std::string_view tag : {"<row", "<c"}) {
      for (std::size_t at = rows.find(tag); at != std::string::npos; at = rows.find(tag, at + 1)) {
        rows.insert(at + tag.size(), " s=\"0\"");
      }
    }
    return rows;
  };
  for (const std::string& rows : cases) {
    const std::vector<std::string> plain = read(rows);
    EXPECT_FALSE(plain.empty()) << rows;
    EXPECT_EQ(plain, read(styled(rows))) << rows;
  }
}

// A cell's reference at the limits of a sheet: three letters up to XFD, rows from 1 to 1048576,
// leading zeros read as digits; anything else is an error that quotes the reference.
TEST(WorkbookReaderTest, CellReferencesAtTheLimitsOfASheet) {
  struct Case {
    std::string_view ref;
    std::int64_t row;  // of the row element; 0: the reference is refused
    int fields;        // the row's fields when it is read
  };
  const Case cases[] = {
      {"Z3", 3, 26},  {"A01", 1, 1},      {"XFD9", 9, 0}, {"A1048576", 1048576, 1},
      {"XFE1", 0, 0}, {"AAAA1", 0, 0},    {"A", 0, 0},    {"1", 0, 0},
      {"A0", 0, 0},   {"A1048577", 0, 0}, {"A1x", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string rows = "<row r=\"" + std::to_string(c.row == 0 ? 1 : c.row) + "\"><c r=\"" +
                             std::string(c.ref) + "\"><v>1</v></c></row>";
    std::unique_ptr<File> file =
        MemoryFileSystem::FileOf("/w.xlsx", BuildWorkbook({{"S", SheetXml(rows)}}));
    WorkbookReader reader(*file);
    reader.OpenSheet(0);
    TextRow row;
    if (c.row == 0) {
      try {
        reader.NextRow(row);
        ADD_FAILURE() << c.ref << " was taken";
      } catch (const WorkbookError& e) {
        EXPECT_NE(e.cause().find(Message("“%1”"_gbk, {c.ref})), std::string::npos)
            << c.ref << " " << Utf8(e.cause());
      }
      continue;
    }
    ASSERT_TRUE(reader.NextRow(row)) << c.ref;
    EXPECT_EQ(row.line_number(), c.row) << c.ref;
    EXPECT_EQ(row.field_count(), c.fields) << c.ref;
    EXPECT_FALSE(reader.NextRow(row)) << c.ref;
  }
}

}  // namespace
}  // namespace tavorin
