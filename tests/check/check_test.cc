/*
 * Tests the check, which compares the rows of TAGNAME.CSV or of a workbook with TAGNAME.DB and
 * reports what an import would find and change. Many cases import a set of base rows to get a
 * database, edit those rows as text, and run the check against the same database, which it leaves
 * as it was. Where findings matter, the rows also go through a real import on a copy of the
 * project, and both texts must agree. Later tests use the check as the preface to the question of
 * the import and of the restore, and the last one runs it on real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/message.h"
#include "check/check_command.h"
#include "check/check_report.h"
#include "export/csv_row.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "layout/column_layout.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

using namespace field;

// The tags of the project that the cases edit, one row each, as the export writes them.
std::vector<std::string> BaseRows() {
  TagRecord temperature = MakeTag(TagType::kMemoryReal, "温度"_gbk);
  temperature.SetText(kDescription, "炉温"_gbk);
  TagRecord valve = MakeTag(TagType::kIoDiscrete, "阀门"_gbk);
  valve.SetText(kDeviceName, "PLC1");
  // The kind must be the one that CheckTest gives PLC1 in DEVICE.DRV. It also goes with the field
  // of the register name: the long one for kind 7 here, the plain one for kind 3 of the flow tag
  // below.
  valve.SetInt(kDeviceKind, 7);
  valve.SetText(kLongRegisterName, "DB1.DBX0.0");
  TagRecord flow = MakeTag(TagType::kIoInteger, "流量"_gbk);
  flow.SetText(kDeviceName, "流量计"_gbk);
  flow.SetInt(kDeviceKind, 3);
  flow.SetText(kRegisterName, "40001");
  flow.SetInt(kDataType, 4);
  flow.SetInt(kConversionMode, kPiecewiseLinear);
  flow.SetText(kPiecewiseText, "0 0;10 100");
  TagRecord window = MakeTag(TagType::kAlarmWindow, "窗口"_gbk);
  TagRecord count = MakeTag(TagType::kMemoryInteger, "计数"_gbk);
  // A limit other than zero, so that a case can set it to 0 and see its flag go off with it.
  count.SetReal(kLowLimit, 5.0f);
  std::vector<std::string> rows;
  // The order of this list is the order of the rows, and so decides the ids that an import gives
  // the tags and the positions in the enumeration below.
  for (const TagRecord& r : {temperature, valve, flow, window, count}) {
    rows.emplace_back();
    CsvTagRow(r, rows.back());
  }
  return rows;
}

enum Row { kTemperature, kValve, kFlow, kWindow, kCount };

// Sets the column of `header` in `row` (which holds no quoted field) to `text`.
void Edit(std::string& row, std::string_view header, std::string_view text) {
  // The row must end in a comma and CRLF. From "a,b,\r\n" the loop takes "a" and "b" and stops
  // with `begin` on the CR; without the last comma the search would fail, `begin` would wrap to 0
  // and the loop would not end.
  std::vector<std::string> columns;
  for (std::size_t begin = 0; begin < row.size() - 2;) {
    const std::size_t comma = row.find(',', begin);
    columns.push_back(row.substr(begin, comma - begin));
    begin = comma + 1;
  }
  // The type is read from the row as it stands now, so after an edit of the type the next edit
  // looks for its header among the columns of the new one. The type must be a known one and the
  // header must be in its layout, as the search below has no other end.
  const Layout& layout = LayoutOf(*TagTypeFromText(columns[1]));
  std::size_t n = 0;
  while (layout.columns[n].header != header) ++n;
  columns[n] = text;
  row.clear();
  // The last column gets its comma back too, which keeps the row in the form that another edit
  // needs.
  for (const std::string& column : columns) row += column + ",";
  row += "\r\n";
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string csv;
  for (const std::string& row : rows) csv += row;
  return csv;
}

// Holds one project for the length of a test. The helpers put a TAGNAME.CSV into it and run a
// command there; a database made by ImportDatabase stays in place for all the checks that follow
// it.
class CheckTest : public ::testing::Test, public ProjectFixture {
 protected:
  // Both devices of the base rows are listed with their kinds. A device name that is not in this
  // table is a finding of its own, which would upset the cases that expect none or exactly one.
  CheckTest() { Set("DEVICE.DRV", DeviceFileBytes({{7, "PLC1"}, {3, "流量计"_gbk}})); }

  // TAGNAME.DB as the import makes it of `csv`.
  void ImportDatabase(const std::string& csv) {
    Set("TAGNAME.CSV", csv);
    Workspace ws = workspace();
    // The import asks before it replaces the database, and a refusal would leave the test without
    // the one it needs.
    ui.answer = true;
    // Only a failure is ruled out, because an import that ends with a warning has written its
    // database all the same.
    ASSERT_NE(ImportCommand(ws), Outcome::kFailed);
    // Check expects that no message is there, so those of the import have to go first.
    ui.messages.clear();
  }

  // Runs the check on `csv` and holds it to its manners: it must finish, show no message and close
  // its files. It compares with whatever TAGNAME.DB the test has put into the project.
  CheckResult Check(const std::string& csv) {
    Set("TAGNAME.CSV", csv);
    Workspace ws = workspace();
    CheckResult result;
    EXPECT_EQ(CheckCommand(ws, result), Outcome::kDone);
    // The message is read only when the expectation fails, and then there is at least one.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    EXPECT_EQ(fs.open_files(), 0);
    return result;
  }

  // The warning of an import of `csv`, on a copy of the project (with its database when
  // `with_database`).
  std::string ImportWarning(const std::string& csv, bool with_database = false) {
    // An import replaces TAGNAME.DB, so running it in the fixture's own project would change what
    // the next check compares with.
    ProjectFixture copy;
    copy.Set("DEVICE.DRV", *Get("DEVICE.DRV"));
    // Some findings come from the old database, such as bytes that would be reset or tags that
    // would all go. A test of those must ask for the database; the others compare texts that
    // depend on the rows alone.
    if (with_database && Get("TAGNAME.DB") != nullptr) copy.Set("TAGNAME.DB", *Get("TAGNAME.DB"));
    copy.ui.answer = true;
    copy.Set("TAGNAME.CSV", csv);
    Workspace ws = copy.workspace();
    ImportCommand(ws);
    return copy.ui.ReportBody();
  }
};

TEST_F(CheckTest, ChangesAgainstTheDatabaseTheImportMade) {
  const std::vector<std::string> base = BaseRows();
  ImportDatabase(Joined(base));
  using Rows = std::vector<std::string>;
  // The three texts are the complete lists, empty where nothing is listed. A tag whose columns are
  // the same counts as unchanged even when its id would be another one; `renumbered` counts such
  // ids separately.
  const struct {
    const char* name;
    std::function<void(Rows&)> edit;
    std::string added;
    std::string removed;
    std::string changed;
    std::int64_t unchanged;
    std::int64_t renumbered;
  } cases[] = {
      {"the same rows", [](Rows&) {}, "", "", "", 5, 0},
      {"reals within four decimals, as another spreadsheet writes them",
       [](Rows& r) {
         // Values are compared as the export shows them, with four decimals: 100.00001 is still
         // 100.0000, while 100.0002 in the next case is a change.
         Edit(r[kTemperature], "最大值"_gbk, "100.00001");
         Edit(r[kTemperature], "最小值"_gbk, "-0.00004");
         Edit(r[kTemperature], "数据变化灵敏度"_gbk, "1");
         // The limit of an integer tag is compared as a whole number, so 100.7 still matches the
         // stored 100.
         Edit(r[kCount], "最大值"_gbk, "100.7");
       },
       "", "", "", 5, 0},
      {"a real beyond four decimals",
       [](Rows& r) { Edit(r[kTemperature], "最大值"_gbk, "100.0002"); }, "", "",
       S("第1行：温度 (内存实数)\n  最大值：100.0000 → 100.0002"_gbk), 4, 0},
      {"a text", [](Rows& r) { Edit(r[kTemperature], "变量描述"_gbk, "炉膛温度"_gbk); }, "", "",
       S("第1行：温度 (内存实数)\n  变量描述：炉温 → 炉膛温度"_gbk), 4, 0},
      {"an integer and an enumeration",
       [](Rows& r) {
         // The frequency is edited first but expected second: the order in the list does not come
         // from the order of the edits.
         Edit(r[kFlow], "采集频率"_gbk, "500");
         Edit(r[kFlow], "读写属性"_gbk, "只读"_gbk);
       },
       "", "", S("第3行：流量 (I/O整数)\n  读写属性：读写 → 只读\n  采集频率：1000 → 500"_gbk), 4,
       0},
      {"a register name of a device of kind 7",
       [](Rows& r) { Edit(r[kValve], "寄存器名"_gbk, "DB1.DBX0.1"); }, "", "",
       S("第2行：阀门 (I/O离散)\n  寄存器名：DB1.DBX0.0 → DB1.DBX0.1"_gbk), 4, 0},
      {"a device of another kind: the data type reads from the other set",
       [](Rows& r) { Edit(r[kValve], "设备对象名"_gbk, "流量计"_gbk); }, "", "",
       S("第2行：阀门 (I/O离散)\n  设备对象名：PLC1 → 流量计\n  数据类型：BOOLEAN → STRING"_gbk), 4,
       0},
      {"a data type", [](Rows& r) { Edit(r[kFlow], "数据类型"_gbk, "FLOAT"); }, "", "",
       S("第3行：流量 (I/O整数)\n  数据类型：INT → FLOAT"_gbk), 4, 0},
      {"the points of the conversion mode",
       [](Rows& r) { Edit(r[kFlow], "数据转换方式"_gbk, "分段线性:0 0;10 200"_gbk); }, "", "",
       S("第3行：流量 (I/O整数)\n  数据转换方式：分段线性:0 0;10 100 → 分段线性:0 0;10 200"_gbk), 4,
       0},
      {"another conversion mode",
       [](Rows& r) { Edit(r[kFlow], "数据转换方式"_gbk, "开方转换"_gbk); }, "", "",
       S("第3行：流量 (I/O整数)\n  数据转换方式：分段线性:0 0;10 100 → 开方转换"_gbk), 4, 0},
      {"a limit and its flag", [](Rows& r) { Edit(r[kCount], "低报警限"_gbk, "0"); }, "", "",
       S("第5行：计数 (内存整数)\n  低报警限：5 → 0\n  低报警限(启用)：是 → 否"_gbk), 4, 0},
      {"the type",
       [](Rows& r) {
         // The type has to be edited first, so that the next edit finds the maximum among the
         // columns of the real type. The list then shows the old value in the form of the old
         // type, 100, and the new one as 100.5000.
         Edit(r[kCount], "变量类型"_gbk, "内存实数"_gbk);
         Edit(r[kCount], "最大值"_gbk, "100.5");
       },
       "", "",
       S("第5行：计数 (内存实数)\n  变量类型：内存整数 → 内存实数\n  最大值：100 → 100.5000"_gbk),
       4, 0},
      {"another type of other columns",
       [](Rows& r) { r[kWindow] = S("窗口,内存信息,,,hello,\r\n"_gbk); }, "", "",
       S("第4行：窗口 (内存信息)\n  变量类型：报警窗口 → 内存信息\n  初始值： → hello\n"
         "  是否WEB发布： → 否\n  退出时是否保存： → 否\n  起始优先级：0 → \n  终止优先级：999 → "_gbk),
       4, 0},
      {"a row added", [](Rows& r) { r.push_back(S("新变量,内存离散,\r\n"_gbk)); },
       S("第6行：新变量 (内存离散)"_gbk), "", "", 5, 0},
      {"a row removed: the rows below it get other ids",
       [](Rows& r) { r.erase(r.begin() + kWindow); }, "", S("窗口 (报警窗口)"_gbk), "", 4, 1},
      {"rows moved", [](Rows& r) { std::swap(r[kTemperature], r[kFlow]); }, "", "", "", 5, 2},
      {"a name used twice: the second row is added", [](Rows& r) { r.push_back(r[kTemperature]); },
       S("第6行：温度 (内存实数)"_gbk), "", "", 5, 0},
      {"a CSV that stops early", [](Rows& r) { r.insert(r.begin() + kWindow, "x,?,\r\n"); }, "",
       S("窗口 (报警窗口)\n计数 (内存整数)"_gbk), "", 3, 0},
      {"an empty CSV", [](Rows& r) { r.clear(); }, "",
       S("温度 (内存实数)\n阀门 (I/O离散)\n流量 (I/O整数)\n窗口 (报警窗口)\n计数 (内存整数)"_gbk),
       "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the unedited rows, and the database is still that of the one import
    // above, so the edits of the cases do not add up.
    Rows rows = base;
    c.edit(rows);
    const CheckResult result = Check(Joined(rows));
    EXPECT_EQ(result.database, DatabaseState::kValid);
    EXPECT_EQ(result.added.text(), c.added) << GbkToUtf8(result.added.text());
    EXPECT_EQ(result.removed.text(), c.removed) << GbkToUtf8(result.removed.text());
    EXPECT_EQ(result.changed.text(), c.changed) << GbkToUtf8(result.changed.text());
    EXPECT_EQ(result.unchanged, c.unchanged);
    // Counts tags found on both sides whose place gives them another id. With the fourth row
    // removed only the fifth moves up, which makes 1; swapping the first and the third leaves the
    // second in its place, which makes 2.
    EXPECT_EQ(result.renumbered, c.renumbered);
    // Removed tags are no rows of the file and stay out of this sum. With one row added it is 1 +
    // 0 + 5 = 6; with one row removed it is 0 + 0 + 4 = 4.
    EXPECT_EQ(result.tags, result.added.count() + result.changed.count() + result.unchanged);
  }
}

// The n-th row of a name is compared with the n-th record of it, also after rows have moved.
TEST_F(CheckTest, NamesUsedTwiceArePairedInTheirOrder) {
  // The two rows named x differ only in their descriptions, which show which row was paired with
  // which record. The priorities 1 and 2 are in order and give no finding.
  const std::string x1 = S("x,报警窗口,first,,1,2,\r\n"_gbk);
  const std::string x2 = S("x,报警窗口,second,,1,2,\r\n"_gbk);
  const std::string y = S("y,报警窗口,,,1,2,\r\n"_gbk);
  const std::string z = S("z,报警窗口,,,1,2,\r\n"_gbk);
  ImportDatabase(x1 + y + x2 + z);
  // Imported as x1, y, x2, z. In the second case z and x2 trade the last two places: 2 new ids. In
  // the third each tag moves by one place, but x1 still comes before x2, so all 4 stay unchanged.
  // In the last the row "second" comes first and meets the record "first", so both rows are
  // changed while no id is.
  const struct {
    std::string csv;
    std::int64_t unchanged;
    std::int64_t renumbered;
    std::string changed;
  } cases[] = {
      {x1 + y + x2 + z, 4, 0, ""},
      {x1 + y + z + x2, 4, 2, ""},
      {y + x1 + z + x2, 4, 4, ""},
      {x2 + y + x1 + z, 2, 0,
       S("第1行：x (报警窗口)\n  变量描述：first → second\n"
         "第3行：x (报警窗口)\n  变量描述：second → first"_gbk)},
  };
  for (const auto& c : cases) {
    const CheckResult result = Check(c.csv);
    EXPECT_EQ(result.unchanged, c.unchanged) << GbkToUtf8(c.csv);
    EXPECT_EQ(result.renumbered, c.renumbered) << GbkToUtf8(c.csv);
    EXPECT_EQ(result.changed.text(), c.changed) << GbkToUtf8(result.changed.text());
    // Each name occurs as often in the file as in the database, so no row or record is left
    // without a partner.
    EXPECT_EQ(result.added.count() + result.removed.count(), 0);
  }
}

TEST_F(CheckTest, FindingsAreTheImportsWithTheirTextsAndLines) {
  ImportDatabase(Joined(BaseRows()));
  const std::string csv = Joined(BaseRows()) + BaseRows()[kValve] + std::string(40, 'n') +
                          S(",报警窗口,,,1,2,\r\n"_gbk) + "x\xFF" + S(",报警窗口,,,1,2,\r\n"_gbk) +
                          std::string(20000, 'x') + "\r\n" + "y" + S(",报警窗口,"_gbk) +
                          std::string("a\0b,,1,2,\r\n", 11) + "z,?,\r\nmore,\r\n";
  const CheckResult result = Check(csv);
  const std::string warning = ImportWarning(csv);
  EXPECT_EQ(result.findings_text, warning);
  EXPECT_EQ(result.findings, 6);
  EXPECT_EQ(
      warning,
      S("第6行的变量名“阀门”与第2行重复。\n"
        "第7行的“变量名称”超出字段长度，已截断。\n"
        "第8行的“变量名称”含有不是GBK字符的字节，已照原样导入。\n"
        "第9行过长（超过16,384字节），未导入。\n"
        "第10行的“变量描述”含有零字节（NUL），其后的内容未导入。\n"
        "第11行的变量类型“?”无法识别，导入在此停止，此行及其后各行未导入；已导入9个变量。"_gbk));
  EXPECT_EQ(result.tags, 9);
  EXPECT_EQ(result.added.count(), 4);
}

// Records of the database that the export shows alike, and what the CSV cannot carry.
// Every text that a column cannot take as it stands is a finding of the check and of the import
// alike, with the column, the text and what is stored instead.
TEST_F(CheckTest, EveryFallbackIsAFindingWithWhatIsStored) {
  const std::vector<std::string> base = BaseRows();
  ImportDatabase(Joined(base));
  // One edit and one finding per case. A text that differs from an option only in a blank, in case
  // or in full-width letters is not taken for it; the finding names the near option and the value
  // that is stored. Numbers beyond the range stop at its end: 1e39 becomes the largest float, and
  // 99999999999 becomes 2147483647. Priorities in the wrong order are reported but kept.
  const struct {
    Row row;
    std::string_view header;
    std::string_view text;
    std::string finding;
  } cases[] = {
      {kTemperature, "记录数据方式"_gbk, "不记录 "_gbk,
       S("第1行：记录数据方式“不记录 ”不是可选值（与“不记录”只差空格），按“定时记录”导入。"_gbk)},
      {kTemperature, "是否报警"_gbk, "yes", S("第1行：是否报警“yes”不是可选值，按“否”导入。"_gbk)},
      {kTemperature, "是否报警"_gbk, "是 "_gbk,
       S("第1行：是否报警“是 ”不是可选值（与“是”只差空格），按“否”导入。"_gbk)},
      {kTemperature, "最大值"_gbk, "abc", S("第1行：最大值“abc”不是数值，按“0.0000”导入。"_gbk)},
      {kTemperature, "最大值"_gbk, "1e39",
       S("第1行：最大值“1e39”超出范围，按“340282346638528859811704183484516925440.0000”导入。"_gbk)},
      {kCount, "初始值"_gbk, "1.5", S("第5行：初始值“1.5”的数值后还有其他文字，按“1”导入。"_gbk)},
      {kFlow, "采集频率"_gbk, "1000ms",
       S("第3行：采集频率“1000ms”的数值后还有其他文字，按“1000”导入。"_gbk)},
      {kFlow, "采集频率"_gbk, "99999999999",
       S("第3行：采集频率“99999999999”超出范围，按“2147483647”导入。"_gbk)},
      {kFlow, "数据类型"_gbk, "ｉｎｔ"_gbk,
       S("第3行：数据类型“ｉｎｔ”不是可选值（与“INT”只差大小写、全角字符），按“STRING”导入。"_gbk)},
      {kFlow, "数据类型"_gbk, "SHORT",
       S("第3行：数据类型“SHORT”是另一类设备的数据类型，按“STRING”导入。"_gbk)},
      {kFlow, "数据转换方式"_gbk, "分段线性：0 0;10 100"_gbk,
       S("第3行：数据转换方式“分段线性：0 0;10 100”不是可选值，按“线性转换”导入。"_gbk)},
      {kFlow, "设备对象名"_gbk, "流量计 "_gbk,
       S("第3行：设备对象名“流量计 ”不在设备表（DEVICE.DRV）中（最接近的是“流量计”），按未知设备导入。"_gbk)},
      {kFlow, "设备对象名"_gbk, "流量表"_gbk,
       S("第3行：设备对象名“流量表”不在设备表（DEVICE.DRV）中（最接近的是“流量计”），按未知设备导入。"_gbk)},
      {kFlow, "设备对象名"_gbk, "变频器"_gbk,
       S("第3行：设备对象名“变频器”不在设备表（DEVICE.DRV）中，按未知设备导入。"_gbk)},
      {kWindow, "终止优先级"_gbk, "-5", S("第4行：起始优先级0大于终止优先级-5，照原样导入。"_gbk)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows = base;
    Edit(rows[c.row], c.header, c.text);
    const std::string csv = Joined(rows);
    const CheckResult result = Check(csv);
    EXPECT_EQ(result.findings_text, c.finding) << GbkToUtf8(result.findings_text);
    EXPECT_EQ(result.findings, 1) << GbkToUtf8(c.finding);
    // This import runs without the old database while the check above has it, and the finding is
    // the same: it depends only on the rows and the device table.
    EXPECT_EQ(ImportWarning(csv), c.finding);
  }
  // A blank cell takes the column's default without a word, as a short row does.
  std::vector<std::string> rows = base;
  Edit(rows[kTemperature], "记录数据方式"_gbk, "");
  Edit(rows[kTemperature], "最大值"_gbk, "");
  EXPECT_EQ(Check(Joined(rows)).findings, 0);
}

// A finding of consecutive rows is listed once, with the first and the last row.
TEST_F(CheckTest, RepeatedFindingsOfConsecutiveRowsAreOne) {
  std::string csv;
  for (int line = 1; line <= 4011; ++line) {
    csv += Message("t%1,内存离散,,,0,,,%2,否,1,开报警,否,否,,,\r\n"_gbk,
                   {std::to_string(line), line < 12 ? "不记录"_gbk : "不记录 "_gbk});
  }
  csv += S("u,内存离散,,,2,,,定时记录,否,1,开报警,否,否,,,\r\n"_gbk);
  csv += S("v,内存离散,,,0,,,定时记录,否,1,开报警,否,否,,,\r\n"_gbk);
  csv += S("w,内存离散,,,2,,,定时记录,否,1,开报警,否,否,,,\r\n"_gbk);
  const CheckResult result = Check(csv);
  const std::string expected =
      S("第12–4011行：记录数据方式“不记录 ”不是可选值（与“不记录”只差空格），按“定时记录”导入。\n"
        "第4012行：初始值“2”不是可选值，按“0”导入。\n"
        "第4014行：初始值“2”不是可选值，按“0”导入。"_gbk);
  EXPECT_EQ(result.findings_text, expected) << GbkToUtf8(result.findings_text);
  EXPECT_EQ(result.findings, 3);
  EXPECT_EQ(ImportWarning(csv), expected);
}

// A curve names a tag of the file, before or after it, or a system variable.
TEST_F(CheckTest, ACurveOfATagThatIsNowhereIsAFinding) {
  // The curves name, in order, a tag, a system variable, an unknown name, four blanks and another
  // tag. Both tags come only after the curves in the file, so looking names up while reading would
  // report them wrongly. Blank curves are no finding.
  const std::string curve = S("c,历史曲线,,,平均值,0,100,温度,$时间,无此变量,,,,,后,\r\n"_gbk);
  const std::string csv = curve + curve + S("温度,内存实数,\r\n后,内存实数,\r\n"_gbk);
  // The curves are looked up once every row is read: their findings come last.
  const std::string expected =
      S("第2行的变量名“c”与第1行重复。\n"
        "第1–2行：曲线3变量名称“无此变量”不是本文件或数据库中的变量，照原样导入。"_gbk);
  const CheckResult result = Check(csv);
  EXPECT_EQ(result.findings_text, expected) << GbkToUtf8(result.findings_text);
  EXPECT_EQ(ImportWarning(csv), expected);
}

// Bytes that no column carries and that the import resets are named, with the tags that hold
// them, by the check, by the import's warning and above the import's question.
TEST_F(CheckTest, BytesOutsideEveryColumnThatTheImportResets) {
  TagRecord a = MakeTag(TagType::kMemoryDiscrete, "a");
  a.SetText(kDescription, "abc");
  a.SetInt(field::Int(100), 0x41414141);  // behind the description's NUL
  a.SetInt(field::Int(316), 7);           // a reserved word
  a.SetReal(kMaxValue, 5.0f);             // no column of a discrete tag
  TagRecord b = MakeTag(TagType::kMemoryReal, "b");
  b.SetInt(field::Int(316), 1);
  const TagRecord c = MakeTag(TagType::kMemoryReal, "c");
  // Three tags, of which only a and b hold such bytes; c is there to show that the finding counts
  // 2 and not 3.
  Set("TAGNAME.DB", DatabaseBytes(kFirstUserIndex + 3, {a, b, c}));
  Workspace ws = workspace();
  // The file is the export of this very database, so the columns agree and the finding can only
  // come from bytes outside them.
  ASSERT_EQ(ExportCommand(ws), Outcome::kDone);
  const std::string csv = *Get("TAGNAME.CSV");
  const CheckResult result = Check(csv);
  const std::string finding = S(
      "有2个变量含有CSV各列之外的数据（变量描述、最大值、字节316–319），导入将把它们重置为默认值。"_gbk);
  EXPECT_EQ(result.findings, 1);
  EXPECT_EQ(result.findings_text, finding);
  // Needs the old database in the copy, because the bytes in question exist nowhere else.
  EXPECT_EQ(ImportWarning(csv, true), finding);
  EXPECT_EQ(ResetBytesNote(result), finding + "\n");
  // The preface is a function that gets the device table and returns the text to stand above the
  // question. An empty table is enough here, since only the finding is looked for.
  EXPECT_NE(CheckSummaryPreface(ws, Format::kCsv)(DeviceTable()).find(finding), std::string::npos);
  // What the import made of them holds nothing of the kind.
  ImportDatabase(*Get("TAGNAME.CSV"));
  EXPECT_EQ(Check(*Get("TAGNAME.CSV")).reset_tags, 0);
}

// An empty file over a database of tags: the import warns, and so does the check.
TEST_F(CheckTest, AFileWithoutTagRowsOverTagsIsAFinding) {
  ImportDatabase(Joined(BaseRows()));
  // Starts with one empty text, the file of no bytes; the second is a header row alone, which is
  // not a tag row either.
  std::vector<std::string> csvs(1);
  csvs.push_back(S("变量名称,变量类型,\r\n"_gbk));
  for (const std::string& csv : csvs) {
    const CheckResult result = Check(csv);
    const std::string expected = S(
        "TAGNAME.CSV中没有变量行，新的变量数据库不含任何变量；原变量数据库的5个变量保留在TAGNAME.BAK中。"_gbk);
    EXPECT_EQ(result.findings_text, expected);
    EXPECT_EQ(result.findings, 1);
    EXPECT_EQ(ImportWarning(csv, true), expected);
  }
}

// A database made by hand, for states that an import does not leave behind. Record a differs only
// in bytes that the export does not show, b has a flag set with its limit at 0, the third is a
// free slot, and c has a type code without a name.
TEST_F(CheckTest, WhatTheExportDoesNotShowIsNoChangeButTheFlagsAre) {
  TagRecord reserved = MakeTag(TagType::kMemoryInteger, "a");
  reserved.SetInt(kId, 101);
  reserved.data()[kReserved500.offset + 3] = 0x5A;
  reserved.SetInt(kReserved924, 7);
  reserved.data()[kName.offset + 20] = 'x';  // behind the name's NUL
  TagRecord flag = MakeTag(TagType::kMemoryInteger, "b");
  flag.SetInt(kId, 102);
  flag.SetInt(kLowLowEnabled, 1);  // set in the project, with the limit at 0
  TagRecord free_slot = MakeTag(TagType::kMemoryInteger, "gone");
  free_slot.SetInt(kId, kFreeSlotId);
  TagRecord unknown = MakeTag(TagType::kMemoryInteger, "c");
  unknown.SetInt(kType, 12);
  unknown.SetInt(kId, 104);
  // 29 is 26 and the three tags in use. The free slot takes up a record without being counted, and
  // the record behind it must still be read, as the removed list shows.
  Set("TAGNAME.DB", DatabaseBytes(29, {reserved, flag, free_slot, unknown}));
  std::string csv;
  for (const std::string_view name : {"a", "b", "c"}) {
    std::string row;
    CsvTagRow(MakeTag(TagType::kMemoryInteger, name), row);
    csv += row;
  }
  const CheckResult result = Check(csv);
  // The flag has no column of its own that could keep it: the import sets it from the limit, and a
  // limit of 0 turns it off.
  EXPECT_EQ(result.changed.text(), S("第2行：b (内存整数)\n  低低报警限(启用)：是 → 否"_gbk));
  // Row c and record c share a name but are not paired, because the record's type is unknown: one
  // is added and the other removed.
  EXPECT_EQ(result.added.text(), S("第3行：c (内存整数)"_gbk));
  EXPECT_EQ(result.removed.text(), S("c (类型代码12)"_gbk));
  EXPECT_EQ(result.unchanged, 1);
  EXPECT_EQ(result.renumbered, 0);
}

TEST_F(CheckTest, DatabasesThatCannotBeComparedOrEndEarly) {
  const std::string csv = S("a,报警窗口,\r\nb,报警窗口,\r\n"_gbk);
  TagRecord a = MakeTag(TagType::kAlarmWindow, "a");
  std::string damaged = DatabaseBytes(26, {});
  // A sound header without tags, whose next index is then set to 3, below the 26 at which the
  // user's tags begin.
  EncodeInt32(reinterpret_cast<std::uint8_t*>(damaged.data()) + kNextIndexOffset, 3);
  // Where no database can be read, both rows count as added. An index of 30 promises 30 - 26 = 4
  // tags, and with only one present a is compared and b is added. The last case is cut inside its
  // second record, so only the first one counts.
  const struct {
    const char* name;
    std::string database;  // "-" for none
    DatabaseState state;
    std::int64_t added;
    std::string note;
  } cases[] = {
      {"none", "-", DatabaseState::kMissing, 2, S("变量数据库文件（TAGNAME.DB）不存在"_gbk)},
      {"empty", "", DatabaseState::kMissing, 2, S("变量数据库文件（TAGNAME.DB）不存在"_gbk)},
      {"not a database", "Brelvantok V7.12 and more", DatabaseState::kNotDatabase, 2,
       S("TAGNAME.DB不是变量数据库文件，无法比较"_gbk)},
      {"nextIndex below 26", damaged, DatabaseState::kDamaged, 2,
       S("变量数据库文件（TAGNAME.DB）已损坏，无法比较"_gbk)},
      {"ends early", DatabaseBytes(30, {a}), DatabaseState::kEndsEarly, 1,
       S("变量数据库文件（TAGNAME.DB）提前结束：应有4个变量，只读到1个；只与读到的变量比较。"_gbk)},
      {"ends within a record", DatabaseBytes(28, {a, a}).substr(0, kUserAreaOffset + 2047),
       DatabaseState::kEndsEarly, 1, S("应有2个变量，只读到1个"_gbk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the file of the case before. "-" leaves none, while an empty text makes a file of
    // no bytes, which is reported as missing too.
    fs.Remove(Path("TAGNAME.DB"));
    if (c.database != "-") Set("TAGNAME.DB", c.database);
    const CheckResult result = Check(csv);
    EXPECT_EQ(result.database, c.state);
    EXPECT_EQ(result.added.count(), c.added);
    EXPECT_EQ(result.removed.count(), 0);
    EXPECT_NE(CheckReport(result).find(c.note), std::string::npos) << CheckReport(result);
    if (c.database == "-") {
      EXPECT_EQ(Get("TAGNAME.DB"), nullptr);
    } else {
      // Even a damaged or empty file keeps its bytes: the check does not repair it.
      EXPECT_EQ(*Get("TAGNAME.DB"), c.database);
    }
  }
}

TEST_F(CheckTest, TheReportListsEachPartAndEndsWithTheSummary) {
  std::vector<std::string> rows = BaseRows();
  ImportDatabase(Joined(rows));
  Edit(rows[kTemperature], "变量描述"_gbk, "炉膛温度"_gbk);
  rows.erase(rows.begin() + kValve);
  rows.push_back(S("新,内存离散,\"多\r\n行\",\r\n"_gbk));
  rows.push_back(rows[kTemperature]);
  const CheckResult result = Check(Joined(rows));
  // Without the valve the flow, window and count tags each move up one place, which gives the 3
  // changed ids, and they are also the 3 unchanged tags. The total is 2 added + 1 changed + 3
  // unchanged = 6.
  EXPECT_EQ(CheckReport(result),
            S("发现问题1处：\n"
              "  第7行的变量名“温度”与第1行重复。\n"
              "新增2个变量：\n"
              "  第5行：新 (内存离散)\n"
              "  第7行：温度 (内存实数)\n"
              "删除1个变量：\n"
              "  阀门 (I/O离散)\n"
              "修改1个变量：\n"
              "  第1行：温度 (内存实数)\n"
              "    变量描述：炉温 → 炉膛温度\n"
              "有3个变量的ID将改变(导入按行的顺序从101起重新编号)。\n"
              "TAGNAME.CSV按GBK编码读取。\n"
              "TAGNAME.CSV：6个变量（新增2，删除1，修改1，不变3）；发现问题1处。"_gbk));
  EXPECT_EQ(CheckSummary(Check(Joined(BaseRows()))),
            S("TAGNAME.CSV：5个变量（新增0，删除0，修改0，不变5）；未发现问题。"_gbk));
}

TEST_F(CheckTest, LongListsKeepTheirFirstEntriesAndCountTheRest) {
  std::string csv;
  for (int i = 0; i < 1234; ++i) {
    csv += 't';
    csv += std::to_string(i);
    csv += ",报警窗口,\r\n"_gbk;
  }
  const CheckResult result = Check(csv);
  EXPECT_EQ(result.added.count(), 1234);
  // A list keeps its first 1,000 entries, and 1,234 - 1,000 = 234 are only counted.
  EXPECT_EQ(result.added.unlisted(), 234);
  const std::string report = CheckReport(result);
  EXPECT_NE(report.find(S("  第1000行：t999 (报警窗口)\n  另有234条未列出。\n"_gbk)),
            std::string::npos);
  EXPECT_EQ(report.find("t1000 "), std::string::npos);
  EXPECT_EQ(CheckSummary(result),
            S("TAGNAME.CSV：1,234个变量（新增1,234，删除0，修改0，不变0）；未发现问题。"_gbk));
}

TEST_F(CheckTest, ErrorsAreTheImports) {
  Workspace ws = workspace();
  CheckResult result;
  // A new project has no TAGNAME.CSV. The check fails with the import's own message and does not
  // report every tag as removed.
  EXPECT_EQ(CheckCommand(ws, result), Outcome::kFailed);
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"error: " + S("EXCEL文件(TAGNAME.CSV)不存在!"_gbk)}));
  // The last member is the project directory, and this one does not exist.
  Workspace nowhere{fs, ui, "/", "/nowhere"};
  EXPECT_EQ(CheckCommand(nowhere, result), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("请先选择应用程序目录!"_gbk));
  EXPECT_EQ(Get("TAGNAME.DB"), nullptr);
}

TEST_F(CheckTest, AWorkbookIsReadAsItsImportReadsIt) {
  ImportDatabase(Joined(BaseRows()));
  Workspace ws = workspace();
  CheckResult result;
  // TAGNAME.CSV is there from the import above, but the format decides which file is read, and the
  // check does not turn to the other one.
  EXPECT_EQ(CheckCommand(ws, result, Format::kWorkbook), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("EXCEL工作簿(TAGNAME.XLSX)不存在!"_gbk));

  // The workbook that the export writes changes nothing.
  ui.messages.clear();
  ASSERT_EQ(ExportCommand(ws, {CsvEncoding::kGbk, Format::kWorkbook}), Outcome::kDone);
  ASSERT_EQ(CheckCommand(ws, result, Format::kWorkbook), Outcome::kDone);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(CheckSummary(result),
            S("TAGNAME.XLSX：5个变量（新增0，删除0，修改0，不变5）；未发现问题。"_gbk));

  // Places are sheets and rows.
  const std::string row = R"(<c t="inlineStr"><is><t>新窗口</t></is></c>)"
                          R"(<c t="inlineStr"><is><t>报警窗口</t></is></c>)";
  const std::string header = R"(<row r="1"><c t="inlineStr"><is><t>变量名称</t></is></c>)"
                             R"(<c t="inlineStr"><is><t>变量类型</t></is></c></row>)";
  // Row 1 is the header. Rows 2 and 3 hold the same new name: both are added, the second is also a
  // finding, and the five tags of the database are removed.
  Set("TAGNAME.XLSX", BuildWorkbook({{"窗口", SheetXml(header + "<row r=\"2\">" + row +
                                                       "</row><row r=\"3\">" + row + "</row>")}}));
  ASSERT_EQ(CheckCommand(ws, result, Format::kWorkbook), Outcome::kDone);
  EXPECT_EQ(result.added.count(), 2);
  EXPECT_EQ(result.removed.count(), 5);
  EXPECT_NE(result.added.text().find(S("工作表“窗口”第2行：新窗口 (报警窗口)"_gbk)),
            std::string::npos)
      << result.added.text();
  EXPECT_NE(result.findings_text.find(S("工作表“窗口”第3行"_gbk)), std::string::npos)
      << result.findings_text;

  // A damaged workbook is the import's error, and nothing is compared.
  Set("TAGNAME.XLSX", "not a workbook");
  EXPECT_EQ(CheckCommand(ws, result, Format::kWorkbook), Outcome::kFailed);
  EXPECT_TRUE(ui.messages.back().starts_with("error: " + S("EXCEL工作簿 "_gbk)))
      << ui.messages.back();
}

// With the front ends' preface, the check before the question reads every sheet: damage in the
// last one ends the import there, with the workbook's error and no question, the project as it
// was.
TEST_F(CheckTest, ThePrefaceFindsADamagedSheetBeforeTheQuestion) {
  ImportDatabase(Joined(BaseRows()));
  ImportDatabase(Joined(BaseRows()));  // and a TAGNAME.BAK
  // Copies of the bytes, to compare with after the command has run.
  const std::string database = *Get("TAGNAME.DB");
  const std::string backup = *Get("TAGNAME.BAK");
  const std::string good = SheetXml(R"(<row r="1"><c t="inlineStr"><is><t>新窗口</t></is></c>)"
                                    R"(<c t="inlineStr"><is><t>报警窗口</t></is></c></row>)");
  // The first sheet is good and the second has a cell reference with its number before its letter,
  // so the damage shows only to a reader that gets as far as the last sheet.
  Set("TAGNAME.XLSX",
      BuildWorkbook({{"窗口", good}, {"T", SheetXml(R"(<row><c r="1A"/></row>)")}}));
  Workspace ws = workspace();
  // The answer is still yes from the imports above, so if the question came, the import would go
  // on and the files below would change.
  EXPECT_EQ(ImportCommand(ws, {Format::kWorkbook}, CheckSummaryPreface(ws, Format::kWorkbook)),
            Outcome::kFailed);
  ASSERT_EQ(ui.messages.size(), 1u) << GbkToUtf8(ui.messages.back());
  EXPECT_TRUE(ui.messages[0].starts_with("error: " + S("EXCEL工作簿 /proj/TAGNAME.XLSX: "_gbk)))
      << GbkToUtf8(ui.messages[0]);
  EXPECT_NE(ui.messages[0].find(S("工作表“T”"_gbk)), std::string::npos)
      << GbkToUtf8(ui.messages[0]);
  EXPECT_EQ(*Get("TAGNAME.DB"), database);
  EXPECT_EQ(*Get("TAGNAME.BAK"), backup);
  // No new database and no lock may be left behind, or the next conversion would meet them.
  EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
  EXPECT_EQ(Get("TAGNAME.LCK"), nullptr);
  EXPECT_FALSE(ui.progress_open);
  EXPECT_EQ(fs.open_files(), 0);
}

// A file without tags would empty the database: the question says so above the summary, and the
// rest of the import is as it was (the old database in the backup).
TEST_F(CheckTest, ThePrefaceSaysWhenEveryTagWouldBeRemoved) {
  ImportDatabase(Joined(BaseRows()));
  const std::string database = *Get("TAGNAME.DB");
  const std::int64_t tags = static_cast<std::int64_t>(UserRecords(database).size());
  ASSERT_GT(tags, 0);
  Set("TAGNAME.CSV", "");
  Workspace ws = workspace();
  // Clears the messages of the import, and the answer with them, which is why it is set again.
  ui = {};
  ui.answer = true;
  // The import goes through, but a file without tag rows is a warning, so the outcome is not
  // kDone.
  EXPECT_EQ(ImportCommand(ws, {}, CheckSummaryPreface(ws)), Outcome::kWarned);
  ASSERT_FALSE(ui.messages.empty());
  const std::string words =
      Message("本次导入将删除变量数据库中的全部%1个变量，新的变量数据库不含任何变量。"_gbk, {tags});
  EXPECT_TRUE(ui.messages[0].starts_with("question: " + words + "\n" + S("TAGNAME.CSV："_gbk)))
      << GbkToUtf8(ui.messages[0]);
  EXPECT_EQ(*Get("TAGNAME.BAK"), database);
  EXPECT_TRUE(UserRecords(*Get("TAGNAME.DB")).empty());

  // A file with tags gives the summary alone.
  ImportDatabase(Joined(BaseRows()));
  ui = {};
  ui.answer = false;
  // Refusing is enough here, as the question has been put by then and its text is what counts.
  EXPECT_EQ(ImportCommand(ws, {}, CheckSummaryPreface(ws)), Outcome::kDeclined);
  EXPECT_TRUE(ui.messages[0].starts_with("question: " + S("TAGNAME.CSV："_gbk)))
      << GbkToUtf8(ui.messages[0]);
}

// The restore's question tells what putting a generation back changes against TAGNAME.DB: its
// records read as the export would write them, with every type of the layouts.
TEST_F(CheckTest, TheRestoresPrefaceComparesTheGenerationWithTheDatabase) {
  std::vector<std::string> rows = BaseRows();
  ImportDatabase(Joined(rows));
  // Taken before the second import, which moves this database to TAGNAME.BAK, the generation that
  // is restored below.
  const std::string older = *Get("TAGNAME.DB");
  Edit(rows[kTemperature], "变量描述"_gbk, "新炉温"_gbk);
  rows.erase(rows.begin() + kWindow);
  rows.push_back(S("新窗口,报警窗口,,,1,999,\r\n"_gbk));
  ImportDatabase(Joined(rows));
  Workspace ws = workspace();
  // The refusal comes first: it must leave both files as they are, so that the second round asks
  // the same question with the same numbers.
  for (const bool answer : {false, true}) {
    ui = {};
    ui.answer = answer;
    EXPECT_EQ(RestoreCommand(ws, 1, RestoreSummaryPreface(ws)),
              answer ? Outcome::kDone : Outcome::kDeclined);
    ASSERT_FALSE(ui.messages.empty());
    // The generation is the new side. It has the old window, which TAGNAME.DB lacks (1 added),
    // lacks the new one (1 removed), and has another description of the temperature (1 changed);
    // the valve, flow and count tags are the 3 unchanged.
    EXPECT_EQ(ui.messages[0],
              "question: " + S("TAGNAME.BAK：5个变量（新增1，删除1，修改1，不变3）；未发现问题。\n"
                               "本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk))
        << GbkToUtf8(ui.messages[0]);
  }
  EXPECT_EQ(*Get("TAGNAME.DB"), older);
  EXPECT_EQ(fs.open_files(), 0);
}

// On the real file system: every file of the project keeps its bytes and no file is added, also
// while a conversion holds the project's lock. (In a directory that may not be written:
// ReadOnlyProjectTest.)
TEST(CheckFilesTest, WritesNothing) {
  namespace fsys = std::filesystem;
  // Maps the path of each entry to its bytes, so that comparing two snapshots shows a file added,
  // removed or altered.
  const auto snapshot = [](const fsys::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fsys::recursive_directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  };
  const struct {
    const char* name;
    bool csv;
    bool database;
    bool locked = false;
  } cases[] = {
      {"CSV and database", true, true},
      {"no database", true, false},
      {"no CSV", false, true},
      {"a conversion holds the lock", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir project;
    TempDir home;
    if (c.csv) project.Write("TAGNAME.CSV", Joined(BaseRows()) + "x,?,\r\n");
    if (c.database)
      project.Write("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "w")}));
    // The device of the flow tag is missing from this table, and the CSV ends in an unknown type.
    // Both are findings, and findings do not make the check fail.
    project.Write("DEVICE.DRV", DeviceFileBytes({{7, "PLC1"}}));
    std::unique_ptr<FileLock> lock;
    // Taken before the first snapshot, so a lock file is in both. The lock is declared after the
    // directories and is therefore released before they are removed.
    if (c.locked) lock = PlatformFileSystem().Lock(project / "TAGNAME.LCK");
    const auto before = snapshot(project.path());
    RecordingUi ui;
    Workspace ws{PlatformFileSystem(), ui, home.path().string(), project.path().string()};
    CheckResult result;
    EXPECT_EQ(CheckCommand(ws, result), c.csv ? Outcome::kDone : Outcome::kFailed);
    EXPECT_EQ(snapshot(project.path()), before);
    // The home directory is watched as well, since the workspace hands its path to the command.
    EXPECT_TRUE(fsys::is_empty(home.path()));
    if (c.csv) {
      EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
      // The five base rows; the unknown type in the line after them ends the reading without
      // adding a tag.
      EXPECT_EQ(result.tags, 5);
    }
  }
}

}  // namespace
}  // namespace tavorin
