// TAGNAME.XLSX: what the export writes, what the import reads from workbooks as spreadsheets save
// them, and how damaged or hostile workbooks are refused.
#include <gtest/gtest.h>

#include <random>

#include "base/gbk.h"
#include "check/check_command.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "support/zip_builder.h"
#include "tagdb/database.h"
#include "workbook/xlsx_reader.h"
#include "workbook/zip_reader.h"
#include "workbook/zip_writer.h"

namespace tavorin {
namespace {

using namespace field;

// GBK literals in this test have to pass through here before they go into XML or are searched for
// in it, because the workbook parts hold UTF-8. Texts read back from tag records are compared with
// the GBK literals directly.
std::string Utf8(std::string_view gbk) { return GbkToUtf8(gbk); }

// A header row of inline strings: a sheet is a tag sheet only when it begins with one.
std::string HeaderRow() {
  return "<row><c t=\"inlineStr\"><is><t>" + Utf8("变量名称"_gbk) +
         "</t></is></c><c t=\"inlineStr\"><is><t>" + Utf8("变量类型"_gbk) + "</t></is></c></row>";
}

class WorkbookTest : public ::testing::Test, public ProjectFixture {
 protected:
  Outcome Export() {
    Workspace ws = workspace();
    return ExportCommand(ws, {CsvEncoding::kGbk, Format::kWorkbook});
  }
  Outcome Import() {
    Workspace ws = workspace();
    return ImportCommand(ws, {Format::kWorkbook});
  }
};

TEST_F(WorkbookTest, SheetsPerTypeInOrderOfFirstAppearanceWithTypedCellsAndLists) {
  TagRecord text_like = MakeTag(TagType::kMemoryMessage, "001");
  text_like.SetText(kDescription, "=1+1");
  text_like.SetText(kInitialMessage, " 1-2 \r\n_x0041_ <&>");
  TagRecord io = MakeTag(TagType::kIoDiscrete, "阀门"_gbk);
  TagRecord real = MakeTag(TagType::kMemoryReal, "R");
  real.SetReal(kMaxValue, 0.1f);
  real.SetReal(kMinValue,
               7.038531e-26f);  // one of the floats that needs more than its shortest form
  Set("TAGNAME.DB", DatabaseBytes(kFirstUserIndex + 4,
                                  {text_like, io, MakeTag(TagType::kMemoryMessage, "m2"), real}));
  ASSERT_EQ(Export(), Outcome::kDone);
  const std::string path = Path("TAGNAME.XLSX");
  EXPECT_EQ(Get("TAGNAME.TMP"), nullptr);

  const std::string workbook = ReadZipPart(fs, path, "xl/workbook.xml");
  const std::size_t message = workbook.find("name=\"" + Utf8("内存信息"_gbk) + "\"");
  const std::size_t discrete = workbook.find("name=\"" + Utf8("IO离散"_gbk) + "\"");
  const std::size_t reals = workbook.find("name=\"" + Utf8("内存实数"_gbk) + "\"");
  ASSERT_NE(message, std::string::npos) << workbook;
  ASSERT_NE(discrete, std::string::npos) << workbook;
  ASSERT_NE(reals, std::string::npos) << workbook;
  EXPECT_LT(message, discrete);
  EXPECT_LT(discrete, reals);

  const std::string sheet1 = ReadZipPart(fs, path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet1.find("state=\"frozen\""), std::string::npos);
  EXPECT_NE(sheet1.find("<autoFilter ref=\"A1:G3\"/>"), std::string::npos);
  EXPECT_NE(sheet1.find("<dimension ref=\"A1:G3\"/>"), std::string::npos);
  EXPECT_NE(sheet1.find("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>001</t></is></c>"),
            std::string::npos);
  EXPECT_NE(sheet1.find("<t>=1+1</t>"), std::string::npos);
  EXPECT_NE(sheet1.find("<t xml:space=\"preserve\"> 1-2 _x000D_\n_x005F_x0041_ &lt;&amp;&gt;</t>"),
            std::string::npos)
      << sheet1;
  const std::string sheet2 = ReadZipPart(fs, path, "xl/worksheets/sheet2.xml");
  EXPECT_NE(sheet2.find("<formula1>\"" + Utf8("读写,只读,只写"_gbk) + "\"</formula1>"),
            std::string::npos)
      << sheet2;
  const std::string sheet3 = ReadZipPart(fs, path, "xl/worksheets/sheet3.xml");
  EXPECT_NE(sheet3.find("<c r=\"G2\"><v>0.1</v></c>"), std::string::npos) << sheet3;

  // Back in: the same texts, the reals bit for bit, the tags grouped by sheet.
  ASSERT_EQ(Import(), Outcome::kDone) << ui.messages.back();
  const std::vector<TagRecord> records = UserRecords(*Get("TAGNAME.DB"));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Text(kName), "001");
  EXPECT_EQ(records[0].Text(kDescription), "=1+1");
  EXPECT_EQ(records[0].Text(kInitialMessage), " 1-2 \r\n_x0041_ <&>");
  EXPECT_EQ(records[1].Text(kName), "m2");
  EXPECT_EQ(records[2].Text(kName), "阀门"_gbk);
  EXPECT_EQ(records[3].Real(kMaxValue), 0.1f);
  EXPECT_EQ(records[3].Real(kMinValue), 7.038531e-26f);
}

// A workbook as a spreadsheet saves it: shared strings with rich text and phonetic runs, numbers
// in exponent notation, booleans, formulas with cached values, cells and rows left out, the
// sheets in another order than their parts.
TEST_F(WorkbookTest, ReadsWhatSpreadsheetsWrite) {
  const std::string type = Utf8("内存信息"_gbk);
  const std::string header =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
  const std::string shared =
      "<?xml version=\"1.0\"?><sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>" +
      Utf8("变量名称"_gbk) + "</t></si><si><t>" + Utf8("变量类型"_gbk) +
      "</t></si>"
      "<si><t>" +
      type +
      "</t></si>"
      "<si><r><rPr><b/></rPr><t>fi</t></r><r><t xml:space=\"preserve\">rst </t></r><rPh sb=\"0\" "
      "eb=\"1\"><t>ignored</t></rPh></si>"
      "<si><t>" +
      Utf8("是"_gbk) + "</t></si><si><t>smile \xF0\x9F\x98\x80 &amp; &#x4E2D;</t></si></sst>";
  const std::string first =
      SheetXml(header +
               "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
               "<c r=\"C2\"><v>1.2345678901E10</v></c><c r=\"E2\" t=\"b\"><v>1</v></c>"
               "<c r=\"F2\" t=\"s\"><v>4</v></c></row>"
               "<row r=\"4\" spans=\"1:7\"><c r=\"A4\" t=\"inlineStr\"><is><t>second</t></is></c>"
               "<c r=\"B4\" t=\"s\"><v>2</v></c><c r=\"C4\"><f>1/2</f><v>0.5</v></c>"
               "<c r=\"D4\" t=\"str\"><f>A4&amp;\"!\"</f><v>second!</v></c><c r=\"E4\" "
               "t=\"e\"><v>#N/A</v></c>"
               "<c t=\"s\"><v>5</v></c></row>"
               "<row r=\"5\"><c r=\"A5\" s=\"2\"/></row>");
  const std::string other = SheetXml(HeaderRow() +
                                     "<row><c t=\"inlineStr\"><is><t>third</t></is></c><c "
                                     "t=\"s\"><v>2</v></c><c><v>-5E-1</v></c></row>");
  // The workbook lists the second part first; that part is stored, not deflated.
  const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const auto relationship = [&](const std::string& id, const std::string& type,
                                const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + ns + "/" + type + "\" Target=\"" + target +
           "\"/>";
  };
  Set("TAGNAME.XLSX",
      BuildZip({
          {"[Content_Types].xml", "<Types/>"},
          {"_rels/.rels", "<Relationships>" +
                              relationship("rId1", "officeDocument", "xl/workbook.xml") +
                              "</Relationships>"},
          {"xl/workbook.xml",
           "<workbook xmlns:r=\"" + ns +
               "\"><sheets><sheet name=\"B\" sheetId=\"1\" r:id=\"rId1\"/>"
               "<sheet name=\"A\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships>" + relationship("rId1", "worksheet", "worksheets/sheet2.xml") +
               relationship("rId2", "worksheet", "worksheets/sheet1.xml") +
               relationship("rId3", "sharedStrings", "/xl/sharedStrings.xml") + "</Relationships>"},
          {"xl/worksheets/sheet1.xml", other},
          {"xl/worksheets/sheet2.xml", first, false},
          {"xl/sharedStrings.xml", shared},
      }));
  ASSERT_EQ(Import(), Outcome::kWarned);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("工作表“B”第4行有1个字符无法用GBK表示"_gbk), std::string::npos)
      << GbkToUtf8(ui.messages[0]);
  const std::vector<TagRecord> records = UserRecords(*Get("TAGNAME.DB"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Text(kName), "first ");
  EXPECT_EQ(records[0].Text(kDescription), "12345678901");
  EXPECT_EQ(records[0].Text(kInitialMessage), "TRUE");
  EXPECT_EQ(records[0].Int(kWebPublish), 1);
  EXPECT_EQ(records[1].Text(kName), "second");
  EXPECT_EQ(records[1].Text(kDescription), "0.5");
  EXPECT_EQ(records[1].Text(kAlarmGroup), "second!");
  EXPECT_EQ(records[1].Text(kInitialMessage), "#N/A");
  EXPECT_EQ(records[1].Int(kSaveOnExit), 0);
  EXPECT_EQ(records[2].Text(kName), "third");
  EXPECT_EQ(records[2].Text(kDescription), "-0.5");
}

// A number cell in a text column reads as the number's shortest form, whatever notation it has.
TEST_F(WorkbookTest, NumbersInTextColumnsReadAsTheirShortestForm) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1", "1"},
      {"-0", "-0"},
      {"007", "7"},
      {"1.50", "1.5"},
      {"-42.75", "-42.75"},
      {" 12 ", "12"},
      {"+3", "3"},
      {".5", "0.5"},
      {"1E3", "1000"},
      {"1.5e-7", "0.00000015"},
      {"123456789012345", "123456789012345"},
      {"1234567890123456789", "1234567890123456800"},
      {"1.23456789012345E+20", "123456789012345000000"},
      {"9007199254740993", "9007199254740992"},
      {"1E30", "1000000000000000000000000000000"},
      {"-2.5E-3", "-0.0025"},
      {"0.1000000000000000055511151231257827", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"12abc", "12abc"},
  };
  const std::string shared = "<sst><si><t>" + Utf8("变量名称"_gbk) + "</t></si><si><t>" +
                             Utf8("变量类型"_gbk) + "</t></si><si><t>" + Utf8("内存信息"_gbk) +
                             "</t></si></sst>";
  std::string rows = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    rows += "<row><c t=\"inlineStr\"><is><t>n" + std::to_string(i) +
            "</t></is></c><c t=\"s\"><v>2</v></c><c><v>" + std::string(cases[i].first) +
            "</v></c></row>";
  }
  Set("TAGNAME.XLSX", BuildWorkbook({{"S", SheetXml(rows)}}, shared));
  ASSERT_EQ(Import(), Outcome::kDone);
  const std::vector<TagRecord> records = UserRecords(*Get("TAGNAME.DB"));
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(records[i].Text(kDescription), cases[i].second) << cases[i].first;
  }
}

// The rows are read ahead of the import: a stop part way, while rows are being read, leaves the
// project as it was; damage beyond the row where the import ends (here an unknown type) is never
// reached, as in a CSV.
TEST_F(WorkbookTest, ReadingAheadChangesNeitherAStopNorTheEnd) {
  std::vector<TagRecord> tags;
  for (int i = 0; i < 2000; ++i)
    tags.push_back(MakeTag(TagType::kMemoryDiscrete, "t" + std::to_string(i)));
  const std::string database = DatabaseBytes(kFirstUserIndex + 2000, tags);
  Set("TAGNAME.DB", database);
  ASSERT_EQ(Export(), Outcome::kDone);
  for (const int after : {2, 700, 1999}) {
    SCOPED_TRACE(after);
    ui = {};
    ui.cancel_after_updates = after;
    EXPECT_EQ(Import(), Outcome::kCancelled);
    EXPECT_EQ(*Get("TAGNAME.DB"), database);
    EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
    EXPECT_EQ(Get("TAGNAME.BAK"), nullptr);
    EXPECT_EQ(fs.open_files(), 0);
    EXPECT_FALSE(ui.progress_open);
  }

  const std::string type = Utf8("内存离散"_gbk);
  Set("TAGNAME.XLSX",
      BuildWorkbook({{"S", SheetXml(HeaderRow() +
                                    "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c "
                                    "t=\"inlineStr\"><is><t>" +
                                    type +
                                    "</t></is></c></row>"
                                    "<row><c t=\"inlineStr\"><is><t>b</t></is></c><c "
                                    "t=\"inlineStr\"><is><t>xyz</t></is></c></row>"
                                    "<row><c t=\"inlineStr\"><is><t>c</t></is></c></row>"
                                    "<row><c r=\"1A\"/></row>")}}));
  ui = {};
  EXPECT_EQ(Import(), Outcome::kWarned) << GbkToUtf8(ui.messages.back());
  ASSERT_EQ(UserRecords(*Get("TAGNAME.DB")).size(), 1u);
  EXPECT_EQ(UserRecords(*Get("TAGNAME.DB"))[0].Text(kName), "a");
}

// The import's counter goes over all rows of the workbook, the sheets one after another, out of
// the rows that the sheets' dimensions give; line 3 names the sheet. A workbook without dimensions
// is counted without a total. Once the rows are read, line 3 says that the database is written.
TEST_F(WorkbookTest, TheCounterGoesOverAllSheets) {
  std::vector<TagRecord> tags;
  for (int i = 0; i < 5; ++i)
    tags.push_back(MakeTag(TagType::kMemoryDiscrete, "d" + std::to_string(i)));
  for (int i = 0; i < 3; ++i)
    tags.push_back(MakeTag(TagType::kMemoryInteger, "i" + std::to_string(i)));
  Set("TAGNAME.DB", DatabaseBytes(kFirstUserIndex + 8, tags));
  ASSERT_EQ(Export(), Outcome::kDone);
  ui = {};
  ASSERT_EQ(Import(), Outcome::kDone);
  std::vector<std::string> counters;
  for (const int n : {2, 3, 4, 5, 6, 8, 9, 10, 10}) {
    counters.push_back("已读取 "_gbk.data() + std::to_string(n) + S(" / 10 行"_gbk));
  }
  EXPECT_EQ(std::vector<std::string>(ui.counter_lines.begin() + 1, ui.counter_lines.end()),
            counters);
  const std::string step = S("正在转换“TAGNAME.XLSX”：工作表“"_gbk);
  ASSERT_EQ(ui.progress_lines.size(), 10u);
  EXPECT_EQ(ui.progress_lines[1], step + S("内存离散”"_gbk));
  EXPECT_EQ(ui.progress_lines[8], step + S("内存整数”"_gbk));
  EXPECT_EQ(ui.progress_lines.back(), S("正在写入TAGNAME.DB…"_gbk));

  const auto row = [](std::string_view name) {
    return "<row><c t=\"inlineStr\"><is><t>" + std::string(name) +
           "</t></is></c><c t=\"inlineStr\"><is><t>" + Utf8("内存离散"_gbk) + "</t></is></c></row>";
  };
  Set("TAGNAME.XLSX", BuildWorkbook({{"A", SheetXml(HeaderRow() + row("a") + row("b"))},
                                     {"B", SheetXml(HeaderRow() + row("c"))}}));
  ui = {};
  ASSERT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(std::vector<std::string>(ui.counter_lines.begin() + 1, ui.counter_lines.end()),
            (std::vector<std::string>{S("已读取 2 行"_gbk), S("已读取 3 行"_gbk),
                                      S("已读取 5 行"_gbk), S("已读取 5 行"_gbk)}));
}

// A sheet whose first row is no header row, such as the engineer's notes, is passed over with
// one notice naming it, wherever it stands; the tag sheets give the same database each time.
TEST_F(WorkbookTest, ANotesSheetAnywhereIsSkippedWithANotice) {
  const auto text = [](const std::string& t) {
    return "<c t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  const auto tag_sheet = [&](std::string_view type, std::string_view name) {
    return SheetXml("<row>" + text(Utf8("变量名称"_gbk)) + text(Utf8("变量类型"_gbk)) +
                    "</row><row>" + text(std::string(name)) + text(Utf8(type)) + "</row>");
  };
  const std::pair<std::string, std::string> a = {"A", tag_sheet("内存离散"_gbk, "a")};
  const std::pair<std::string, std::string> b = {"B", tag_sheet("内存信息"_gbk, "b")};
  // Its second column is a type's text: a notes sheet that would stop the import as a tag sheet.
  const std::pair<std::string, std::string> notes = {
      Utf8("说明"_gbk),
      SheetXml("<row>" + text(Utf8("本表为说明"_gbk)) + text(Utf8("内存离散"_gbk)) + "</row><row>" +
               text("x") + text("y") + "</row>")};
  Set("TAGNAME.XLSX", BuildWorkbook({a, b}));
  ASSERT_EQ(Import(), Outcome::kDone) << GbkToUtf8(ui.messages.back());
  const std::string database = *Get("TAGNAME.DB");
  ASSERT_EQ(UserRecords(database).size(), 2u);
  const std::string notice = S("工作表“说明”的第一行不是表头行，此工作表不是变量表，已跳过。"_gbk);
  const std::vector<std::vector<std::pair<std::string, std::string>>> orders = {
      {notes, a, b}, {a, notes, b}, {a, b, notes}};
  for (const auto& sheets : orders) {
    SCOPED_TRACE(&sheets - orders.data());
    Set("TAGNAME.XLSX", BuildWorkbook(sheets));
    Workspace ws = workspace();
    CheckResult check;
    ASSERT_EQ(CheckCommand(ws, check, Format::kWorkbook), Outcome::kDone);
    EXPECT_EQ(check.findings, 1);
    EXPECT_EQ(check.findings_text, notice);
    ui = {};
    ASSERT_EQ(Import(), Outcome::kWarned);
    EXPECT_EQ(*Get("TAGNAME.DB"), database);
    const std::string& warning = ui.messages.back();
    EXPECT_NE(warning.find(notice), std::string::npos) << GbkToUtf8(warning);
    EXPECT_EQ(warning.find(notice), warning.rfind(notice));
  }
}

// A row whose number is not above the one before it, and a cell that names a column again, are
// imported as read and named in the warning.
TEST_F(WorkbookTest, RowsOutOfOrderAndRepeatedCellsAreFindings) {
  const std::string type = Utf8("内存信息"_gbk);
  const auto cell = [](const char* ref, const std::string& text) {
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  };
  Set("TAGNAME.XLSX",
      BuildWorkbook({{"S", SheetXml(HeaderRow() + "<row r=\"2\">" + cell("A2", "a") +
                                    cell("B2", type) + "</row><row r=\"1\">" + cell("A1", "b") +
                                    cell("B1", type) + "</row><row r=\"3\">" + cell("A3", "c") +
                                    cell("B3", type) + cell("A3", "d") + "</row>")}}));
  EXPECT_EQ(Import(), Outcome::kWarned);
  const std::vector<TagRecord> records = UserRecords(*Get("TAGNAME.DB"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Text(kName), "b");
  EXPECT_EQ(records[2].Text(kName), "d");
  const std::string warning = ui.First("warning");
  EXPECT_NE(warning.find("工作表“S”第1行的行号不大于其前一行的行号"_gbk), std::string::npos)
      << GbkToUtf8(warning);
  EXPECT_NE(warning.find("工作表“S”第3行的单元格引用重复或顺序颠倒"_gbk), std::string::npos)
      << GbkToUtf8(warning);
  EXPECT_EQ(warning.find("第2行"_gbk), std::string::npos) << GbkToUtf8(warning);
}

TEST_F(WorkbookTest, MissingWorkbookAndEmptyDatabase) {
  Set("TAGNAME.DB", DatabaseBytes(kFirstUserIndex, {}));
  EXPECT_EQ(Import(), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), std::string("error: ") + S("EXCEL工作簿(TAGNAME.XLSX)不存在!"_gbk));
  // An empty database writes no workbook, as it writes no CSV, and says so.
  EXPECT_EQ(Export(), Outcome::kWarned);
  EXPECT_EQ(ui.messages.back(),
            std::string("warning: ") +
                S("变量数据库文件（TAGNAME.DB）中没有变量，未生成TAGNAME.XLSX。"_gbk));
  EXPECT_EQ(Get("TAGNAME.XLSX"), nullptr);
}

}  // namespace
}  // namespace tavorin
