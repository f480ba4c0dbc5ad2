/*
 * Tests merging an edited export, CSV or workbook, back into a tag database held as raw bytes.
 * MakeEditorProject builds a database with bytes that the export does not show; MergeFixture
 * stores it, exports it and keeps the original in `project` as the baseline. A test edits `csv`
 * with the text helpers, runs Check for the planned changes or Merge to apply them, and compares
 * the stored database with the baseline. Because much of that comparison is byte by byte, a merge
 * that rewrote an untouched column, moved a record or renumbered a tag would show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "check/merge_check.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "import/merge_report.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

using namespace field;

// A free slot as the package's editor leaves one where a tag was deleted: the id 0xFFFF, the
// deleted tag's bytes behind it.
TagRecord FreeSlot(std::string_view name) {
  TagRecord slot = MakeTag(TagType::kMemoryDiscrete, name);
  slot.SetInt(kId, kFreeSlotId);
  return slot;
}

// Bytes that no column shows, as the package's editor leaves them: reserved fields set, text
// tails behind the NUL, reals beyond four decimals, limit flags on whose limit is 0, values
// outside the enumerations, an initial integer that the real's initial value does not give.
void AddHiddenBytes(TagRecord& r, int seed) {
  // The seed shifts the pattern: the first record holds 1, 2, 3 and so on, the second 2, 3, 4.
  // Bytes taken from the wrong record therefore do not match.
  for (int i = 0; i < 36; ++i)
    r.data()[kReserved500.offset + i] = static_cast<std::uint8_t>(i + seed);
  r.SetInt(kReserved308, 5 + seed);
  r.data()[316] = 0x5A;
  r.data()[928] = 0x33;
  r.data()[960] = 0x77;
  r.SetInt(kReserved924, 77);
  r.data()[kDescription.offset + kDescription.width - 1] = 0x41;  // behind the text's NUL
  // Importing a limit of 0 turns its flag off, as the low limit's case shows further down. A flag
  // that is on beside a limit of 0 survives only if the merge leaves the unchanged column
  // unwritten.
  r.SetInt(kHighEnabled, 1);                                      // its limit is 0
  r.SetInt(kDeviationTargetEnabled, 3);
}

// Both strings hold whole files byte for byte, so a test can patch a record at its offset before
// it builds the fixture.
struct EditorProject {
  std::string database;
  std::string devices;
  std::vector<std::int64_t> used;  // the indexes of the used records
};

// A database as the package's editor leaves it: ids out of row order with gaps, free slots in the
// middle and at the end, hidden bytes in every record, a header and system area of its own.
EditorProject MakeEditorProject() {
  EditorProject p;
  // The numbers are the device kinds that the tags repeat in kDeviceKind. The kind also decides
  // which field holds the register: the valve on kind 7 uses kLongRegisterName, the flow on kind 3
  // uses kRegisterName.
  p.devices = DeviceFileBytes({{7, "PLC1"}, {3, "流量计"_gbk}});
  std::vector<TagRecord> records;
  TagRecord temperature = MakeTag(TagType::kMemoryReal, "温度"_gbk);
  temperature.SetText(kDescription, "炉温"_gbk);
  temperature.SetReal(kMaxValue, 1234.56789f);
  temperature.SetReal(kInitialReal, 3.14159265f);
  // Writing the initial value's column sets both fields, for example 2.5 gives the integer 2. A 9
  // beside 3.14159265 can stay only if that column is not written.
  temperature.SetInt(kInitialInteger, 9);
  // With the four decimals of the export this is 0.0000, which would read back as 0.
  temperature.SetReal(kLowLimit, 0.00001f);
  temperature.SetInt(kId, 230);
  TagRecord valve = MakeTag(TagType::kIoDiscrete, "阀门"_gbk);
  valve.SetText(kDeviceName, "PLC1");
  valve.SetInt(kDeviceKind, 7);
  valve.SetText(kLongRegisterName, "DB1.DBX0.0");
  valve.SetInt(kInitialDiscrete, 2);
  valve.SetInt(kAlarmEnabled, 2);
  valve.SetInt(kId, 105);
  TagRecord flow = MakeTag(TagType::kIoInteger, "流量"_gbk);
  flow.SetText(kDeviceName, "流量计"_gbk);
  flow.SetInt(kDeviceKind, 3);
  flow.SetText(kRegisterName, "40001");
  flow.SetInt(kDataType, 4);
  flow.SetInt(kConversionMode, kPiecewiseLinear);
  flow.SetText(kPiecewiseText, "0 0;10 100");
  flow.SetInt(kId, 101);
  TagRecord window = MakeTag(TagType::kAlarmWindow, "窗口"_gbk);
  window.SetInt(kWebPublish, 1);  // the import stores 0 here
  window.SetInt(kId, 400);
  TagRecord count = MakeTag(TagType::kMemoryInteger, "计数"_gbk);
  // A limit of 5 with its flag on is the starting point of the case that sets this column to 0 and
  // expects the flag to go off.
  count.SetReal(kLowLimit, 5.0f);
  count.SetInt(kLowEnabled, 1);
  count.SetInt(kAccessMode, 9);
  count.SetInt(kId, 102);
  TagRecord curve = MakeTag(TagType::kHistoryCurve, "曲线"_gbk);
  curve.SetText(CurveTag(1), "温度"_gbk);
  curve.SetReal(kMinPercent, 0.123456f);
  curve.SetInt(kId, 300);
  int seed = 0;
  // The loop goes over pointers, because it has to change the tags themselves before they are
  // copied into `records` below.
  for (TagRecord* r : {&temperature, &valve, &flow, &window, &count, &curve}) {
    AddHiddenBytes(*r, ++seed);
  }
  // These become rows 26 to 34. The free slots are 27, 30 and 34; the last one lies behind the
  // last used record, 33, and is where a merge puts the first new tag.
  records = {temperature, FreeSlot("旧"_gbk), valve, flow, FreeSlot("旧2"_gbk), window, count,
             curve,       FreeSlot("尾"_gbk)};
  p.used = {26, 28, 29, 31, 32, 33};
  // The next index counts the used tags, not the rows: nine records are written, but six of them
  // are in use, hence 6 and not 9.
  p.database = DatabaseBytes(kFirstUserIndex + 6, records);
  std::memcpy(p.database.data() + 12, "V7.10", 5);  // other version digits
  p.database[100] = 'H';                            // the header's zero bytes
  // Marks every seventh byte of the system area with the low byte of its own offset, so that an
  // area that was cleared or built anew differs from the baseline.
  for (std::size_t i = 256; i < kUserAreaOffset; i += 7) p.database[i] = static_cast<char>(i);
  return p;
}

// Returns a copy. A test that changes the record has to copy it back to UserRecordOffset(index)
// for the database to change.
TagRecord RecordAt(const std::string& database, std::int64_t index) {
  TagRecord r;
  std::memcpy(r.data(), database.data() + UserRecordOffset(index), TagRecord::kSize);
  return r;
}

// The CSV's lines, split at CR LF.
std::vector<std::string> Lines(const std::string& csv) {
  // Expects each line, the last one included, to end in CR LF, as Joined leaves it. An empty text
  // gives no lines, and the line ends are not part of the results.
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < csv.size();) {
    const std::size_t end = csv.find("\r\n", begin);
    lines.push_back(csv.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

// The inverse of Lines: it puts CR LF behind each line, the last one too.
std::string Joined(const std::vector<std::string>& lines) {
  std::string csv;
  for (const std::string& line : lines) csv += line + "\r\n";
  return csv;
}

// Gives one field more than there are commas, so a trailing comma yields an empty last field and
// an empty line one empty field. Quotes have no meaning here.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = line.find(',', begin);
    fields.push_back(line.substr(begin, comma - begin));
    if (comma == std::string::npos) return fields;
    begin = comma + 1;
  }
}

// The inverse of Split: commas go between the fields, none before the first or after the last.
std::string Unsplit(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
  return line;
}

// Sets the column of `header` in the row of the tag `name` (the CSV holds no quoted field).
std::string EditCsv(const std::string& csv, std::string_view name, std::string_view header,
                    std::string_view text) {
  std::vector<std::string> lines = Lines(csv);
  std::vector<std::string> headers;
  for (std::string& line : lines) {
    std::vector<std::string> fields = Split(line);
    // A row whose second field is the type column's title is a header row. It sets the columns for
    // the rows below it until the next one, since the export gives each type of tag its own
    // header.
    if (fields.size() > 1 && fields[1] == S("变量类型"_gbk)) {
      headers = fields;
      continue;
    }
    if (fields[0] != name) continue;
    // A header that this row's type does not have changes nothing. The row must reach as far as
    // the edited column.
    for (std::size_t i = 0; i < headers.size(); ++i) {
      if (headers[i] == header) fields[i] = std::string(text);
    }
    line = Unsplit(fields);
  }
  return Joined(lines);
}

// Removes the row alone. The header above it stays, so the lines below move up by one, which
// counts where a test expects line numbers.
std::string DropRow(const std::string& csv, std::string_view name) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(csv)) {
    if (line.substr(0, line.find(',')) != name) lines.push_back(line);
  }
  return Joined(lines);
}

// Holds the project's files and the recorded messages through ProjectFixture. `project` stays as
// the constructor copied it and serves as the expected state, while the merge works on the stored
// files. The CSV is exported once from the same bytes, so without an edit it describes the
// database exactly as the export shows it.
struct MergeFixture : ProjectFixture {
  explicit MergeFixture(const EditorProject& p = MakeEditorProject()) : project(p) {
    Set("TAGNAME.DB", project.database);
    Set("DEVICE.DRV", project.devices);
    csv = ExportedCsv(project.database, project.devices);
  }

  // Stores `csv` just before the import, so edits made up to this call count. For a workbook
  // nothing is stored here: TAGNAME.XLSX has to be in place already. Each call merges into the
  // database that the previous one left.
  Outcome Merge(bool delete_missing = false, Format format = Format::kCsv) {
    if (format == Format::kCsv) Set("TAGNAME.CSV", csv);
    Workspace ws = workspace();
    return ImportCommand(ws, {.format = format, .merge = true, .delete_missing = delete_missing});
  }

  // Fills a MergeResult without a merge, so a test can call it before Merge on the same fixture.
  // It expects kDone even for an edit on which Merge itself ends with kWarned, such as the device
  // of another kind.
  MergeResult Check(bool delete_missing = false) {
    Set("TAGNAME.CSV", csv);
    Workspace ws = workspace();
    MergeResult result;
    EXPECT_EQ(MergeCheckCommand(ws, result, Format::kCsv, {.delete_missing = delete_missing}),
              Outcome::kDone);
    return result;
  }

  // Refers to the stored file and needs it to exist, as Get gives a null pointer for a file that
  // is not there.
  const std::string& Database() const { return *Get("TAGNAME.DB"); }

  EditorProject project;
  std::string csv;
};

// Equality of every byte is a strict test here, because the export shows 3.14159265 as 3.1416 and
// hides other bytes altogether. The backup is expected even though the merge changed nothing.
TEST(MergeTest, AnUneditedExportMergedBackChangesNoByte) {
  for (const Format format : {Format::kCsv, Format::kWorkbook}) {
    MergeFixture f;
    if (format == Format::kWorkbook) {
      f.Set("TAGNAME.XLSX", ExportedWorkbook(f.project.database, f.project.devices));
    }
    EXPECT_EQ(f.Merge(false, format), Outcome::kDone) << f.ui.messages.back();
    EXPECT_EQ(f.Database(), f.project.database);
    EXPECT_EQ(*f.Get("TAGNAME.BAK"), f.project.database);
    // The question showed what the merge would do.
    EXPECT_NE(f.ui.First("question").find(S("修改0，新增0，不变6，拒绝0"_gbk)), std::string::npos)
        << f.ui.First("question");
  }
}

// Offsets of the bytes that a case may change, as [begin, end) runs.
using Runs = std::vector<std::pair<int, int>>;
// Turns each field into the half-open run from its offset to its offset plus its width.
Runs Of(std::initializer_list<Field> fields) {
  Runs runs;
  for (const Field& f : fields) runs.emplace_back(f.offset, f.offset + f.width);
  return runs;
}

// Each case edits one cell. Check must report one changed tag with the old and new text, and five
// unchanged; Merge must then change bytes only inside the runs listed for the case.
TEST(MergeTest, OneChangedColumnOfEachKindWritesThatColumnAlone) {
  struct Case {
    const char* what;
    std::string name;
    std::string header;
    std::string text;
    Runs may_change;
    std::function<void(const TagRecord&)> expect;
    std::string report;  // a line of the check's report
  };
  // Some columns stand for more than one field: an initial value writes the real and the integer,
  // a limit writes its number and flag, and a device writes its name and kind and moves the
  // register. Those cases list each of these fields in may_change. In the conversion case the mode
  // stays piecewise linear, so only the points may differ.
  const std::vector<Case> cases = {
      {"text", S("温度"_gbk), S("变量描述"_gbk), S("新炉温"_gbk), Of({kDescription}),
       [](const TagRecord& r) { EXPECT_EQ(r.Text(kDescription), S("新炉温"_gbk)); },
       S("  变量描述：炉温 → 新炉温"_gbk)},
      {"real", S("温度"_gbk), S("最大值"_gbk), "1500.25", Of({kMaxValue}),
       [](const TagRecord& r) { EXPECT_EQ(r.Real(kMaxValue), 1500.25f); },
       S("  最大值：1234.5679 → 1500.2500"_gbk)},
      {"initial number", S("温度"_gbk), S("初始值"_gbk), "2.5", Of({kInitialInteger, kInitialReal}),
       [](const TagRecord& r) {
         EXPECT_EQ(r.Real(kInitialReal), 2.5f);
         // The integer follows the new real and replaces the 9 that the fixture put there.
         EXPECT_EQ(r.Int(kInitialInteger), 2);
       },
       S("  初始值：3.1416 → 2.5000"_gbk)},
      {"limit with its flag", S("计数"_gbk), S("低报警限"_gbk), "0", Of({kLowLimit, kLowEnabled}),
       [](const TagRecord& r) { EXPECT_EQ(r.Int(kLowEnabled), 0); },
       S("  低报警限(启用)：是 → 否"_gbk)},
      {"whole number", S("计数"_gbk), S("最大值"_gbk), "250", Of({kMaxValue}),
       [](const TagRecord& r) { EXPECT_EQ(r.Real(kMaxValue), 250.0f); },
       S("  最大值：100 → 250"_gbk)},
      {"integer", S("计数"_gbk), S("报警优先级"_gbk), "7", Of({kAlarmPriority}),
       [](const TagRecord& r) { EXPECT_EQ(r.Int(kAlarmPriority), 7); },
       S("  报警优先级：0 → 7"_gbk)},
      {"enumeration", S("计数"_gbk), S("记录数据方式"_gbk), S("定时记录"_gbk), Of({kLogMode}),
       [](const TagRecord& r) { EXPECT_EQ(r.Int(kLogMode), 2); },
       S("  记录数据方式：不记录 → 定时记录"_gbk)},
      {"yes/no", S("阀门"_gbk), S("是否WEB发布"_gbk), S("否"_gbk), Of({kWebPublish}),
       [](const TagRecord& r) { EXPECT_EQ(r.Int(kWebPublish), 0); },
       S("  是否WEB发布：是 → 否"_gbk)},
      {"device of another kind", S("阀门"_gbk), S("设备对象名"_gbk), S("流量计"_gbk),
       Of({kDeviceName, kDeviceKind, kRegisterName}),
       [](const TagRecord& r) {
         EXPECT_EQ(r.Int(kDeviceKind), 3);
         // The register name moves to the field of its new kind; the long one keeps its bytes.
         EXPECT_EQ(r.Text(kRegisterName), "DB1.DBX0.0");
       },
       S("  寄存器名： → DB1.DBX0.0"_gbk)},
      {"conversion with points", S("流量"_gbk), S("数据转换方式"_gbk), S("分段线性:0 0;20 100"_gbk),
       Of({kPiecewiseText}),
       [](const TagRecord& r) { EXPECT_EQ(r.Text(kPiecewiseText), "0 0;20 100"); },
       S("  数据转换方式：分段线性:0 0;10 100 → 分段线性:0 0;20 100"_gbk)},
      {"curve", S("曲线"_gbk), S("曲线2变量名称"_gbk), S("计数"_gbk), Of({CurveTag(2)}),
       [](const TagRecord& r) { EXPECT_EQ(r.Text(CurveTag(2)), S("计数"_gbk)); },
       S("  曲线2变量名称： → 计数"_gbk)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeFixture f;
    f.csv = EditCsv(f.csv, c.name, c.header, c.text);
    const MergeResult check = f.Check();
    EXPECT_EQ(check.changed.count(), 1);
    EXPECT_EQ(check.unchanged, 5);
    EXPECT_NE(check.changed.text().find(c.report), std::string::npos) << check.changed.text();
    // A device of another kind leaves the row's data type outside its kind's list: said.
    const bool other_kind = std::string_view(c.what) == "device of another kind";
    ASSERT_EQ(f.Merge(), other_kind ? Outcome::kWarned : Outcome::kDone) << f.ui.messages.back();
    if (other_kind) {
      EXPECT_NE(f.ui.ReportBody().find(S("是另一类设备的数据类型"_gbk)), std::string::npos);
    }
    const std::string& merged = f.Database();
    // Has to stop the test if the sizes differ, as the loop below reads both strings at the same
    // positions.
    ASSERT_EQ(merged.size(), f.project.database.size());
    // Header, system area, free slots and every other record: as they were.
    for (std::size_t at = 0; at < merged.size(); ++at) {
      // From here on the byte differs, and its position is turned into a record and an offset
      // within it. A byte 5 behind the start of the third record gives index 26 + 2 = 28 and
      // offset 5, which is in the valve's record.
      if (merged[at] == f.project.database[at]) continue;
      const std::int64_t index =
          kFirstUserIndex + (static_cast<std::int64_t>(at) - kUserAreaOffset) /
                                static_cast<std::int64_t>(TagRecord::kSize);
      const int offset = static_cast<int>((at - kUserAreaOffset) % TagRecord::kSize);
      // A byte before the user area belongs to no record, so the test ends here before the index
      // is used to read one.
      ASSERT_GE(at, kUserAreaOffset);
      EXPECT_EQ(RecordAt(f.project.database, index).Text(kName), c.name);
      bool allowed = false;
      // One run that contains the offset is enough; the end of a run is already outside it.
      for (const auto& [begin, end] : c.may_change) allowed |= offset >= begin && offset < end;
      EXPECT_TRUE(allowed) << "byte " << offset << " of record " << index;
    }
    // The byte loop would accept a merge that wrote nothing. This pass checks that the edited tag
    // has its new value and that each used record keeps its id.
    for (const std::int64_t index : f.project.used) {
      const TagRecord r = RecordAt(merged, index);
      EXPECT_EQ(r.Int(kId), RecordAt(f.project.database, index).Int(kId));
      if (r.Text(kName) == c.name) c.expect(r);
    }
  }
}

TEST(MergeTest, NewTagsAreAppendedAfterTheLastUsedRecordWithUnusedIds) {
  MergeFixture f;
  std::vector<std::string> lines = Lines(f.csv);
  lines.push_back(S("变量名称,变量类型,变量描述"_gbk));
  lines.push_back(S("新甲,内存离散,甲"_gbk));
  lines.push_back(S("新乙,内存信息,乙"_gbk));
  f.csv = Joined(lines);
  ASSERT_EQ(f.Merge(), Outcome::kDone) << f.ui.messages.back();
  const std::string& merged = f.Database();
  // Six used tags and two new ones give 8, although the new tags end in row 35, the tenth row. The
  // comparison below leaves out the first 24 bytes because the next index in the header has to
  // change.
  EXPECT_EQ(NextIndexOf(merged), kFirstUserIndex + 8);
  // The used records and the free slots before the last used one keep every byte; the free slot
  // after it takes the first new tag, the second goes after it.
  EXPECT_EQ(merged.substr(0, UserRecordOffset(34)).substr(24),
            f.project.database.substr(0, UserRecordOffset(34)).substr(24));
  const TagRecord first = RecordAt(merged, 34);
  const TagRecord second = RecordAt(merged, 35);
  EXPECT_EQ(first.Text(kName), S("新甲"_gbk));
  EXPECT_EQ(first.Int(kId), 401);  // one above the highest id held
  EXPECT_EQ(second.Text(kName), S("新乙"_gbk));
  EXPECT_EQ(second.Int(kId), 402);
  EXPECT_EQ(second.Int(kType), static_cast<std::int32_t>(TagType::kMemoryMessage));
  // The export sees them after the others.
  EXPECT_TRUE(Lines(ExportedCsv(merged, f.project.devices)).back().starts_with(lines.back()));
}

// Normally a new id is one above the highest held. With the highest at 0xFFFE that would be
// 0xFFFF, the mark of a free slot, so the merge looks for gaps instead. Held are 101, 102, 105,
// 230 and 400 besides the curve's, which leaves 103 and 104 for the two new tags; no id below 101
// is taken.
TEST(MergeTest, IdsNeverReachTheFreeSlotIdButTakeTheLowestFree) {
  // The id is the first field of a record, so the number can be written straight at the record's
  // offset.
  EditorProject p = MakeEditorProject();
  // The curve holds the highest id there can be.
  EncodeInt32(reinterpret_cast<std::uint8_t*>(p.database.data()) + UserRecordOffset(33),
              kFreeSlotId - 1);
  MergeFixture f(p);
  f.csv += S("新甲,内存离散,甲\r\n新乙,内存离散,乙\r\n"_gbk);
  ASSERT_EQ(f.Merge(), Outcome::kDone) << f.ui.messages.back();
  EXPECT_EQ(RecordAt(f.Database(), 34).Int(kId), 103);  // 101 and 102 are held
  EXPECT_EQ(RecordAt(f.Database(), 35).Int(kId), 104);
}

// A refused row is refused whole: the new maximum of 5 in the same row is not written either, and
// the database keeps each byte.
TEST(MergeTest, ARowOfAnotherTypeIsRefusedAndItsRecordKept) {
  MergeFixture f;
  f.csv = EditCsv(f.csv, S("计数"_gbk), S("变量类型"_gbk), S("内存实数"_gbk));
  f.csv = EditCsv(f.csv, S("计数"_gbk), S("最大值"_gbk), "5");
  EXPECT_EQ(f.Merge(), Outcome::kWarned);
  EXPECT_EQ(f.Database(), f.project.database);
  EXPECT_EQ(
      f.ui.ReportBody(),
      S("第10行的变量“计数”在变量数据库中的类型是“内存整数”，不能改为“内存实数”，此行未合并。"_gbk));
}

TEST(MergeTest, ARowIsMatchedByItsNameColumnWhereverTheHeaderPutsIt) {
  MergeFixture f;
  // The description of 计数 names another tag, and the name and description columns swap places:
  // a row matched by its first field would be taken for 温度.
  f.csv = EditCsv(f.csv, S("计数"_gbk), S("变量描述"_gbk), S("温度"_gbk));
  std::vector<std::string> lines = Lines(f.csv);
  for (std::string& line : lines) {
    std::vector<std::string> fields = Split(line);
    // Header rows are swapped as well as tag rows, so each field still stands under its own title.
    if (fields.size() > 2) std::swap(fields[0], fields[2]);
    line = Unsplit(fields);
  }
  f.csv = Joined(lines);
  // The second pass merges the same file into the result of the first, which must change nothing
  // further.
  for (int merge = 1; merge <= 2; ++merge) {
    ASSERT_EQ(f.Merge(), Outcome::kWarned) << merge << f.ui.messages.back();
    const std::string& merged = f.Database();
    ASSERT_EQ(merged.size(), f.project.database.size());
    for (const std::int64_t index : f.project.used) {
      TagRecord expected = RecordAt(f.project.database, index);
      if (index == 32) expected.SetText(kDescription, "温度"_gbk);
      EXPECT_EQ(std::memcmp(expected.data(), RecordAt(merged, index).data(), TagRecord::kSize), 0)
          << "merge " << merge << ", record " << index;
    }
  }
}

TEST(MergeTest, ANameTwiceStopsTheMergeBeforeAnythingIsWritten) {
  {
    MergeFixture f;
    f.csv += S("温度,内存离散\r\n"_gbk);
    EXPECT_EQ(f.Merge(), Outcome::kFailed);
    EXPECT_EQ(f.Database(), f.project.database);
    EXPECT_EQ(f.Get("TAGNAME.BAK"), nullptr);
    EXPECT_EQ(f.ui.First("question"), "");
    EXPECT_NE(f.ui.First("error").find(S("的变量名“温度”在TAGNAME.CSV中已出现过。"_gbk)),
              std::string::npos)
        << f.ui.First("error");
  }
  {
    EditorProject p = MakeEditorProject();
    // Record 29 is the flow with ID 101. Renamed, it shares its name with the valve in record 28,
    // ID 105, and the message names the two in row order.
    TagRecord twin = RecordAt(p.database, 29);
    twin.SetText(kName, "阀门"_gbk);
    std::memcpy(p.database.data() + UserRecordOffset(29), twin.data(), TagRecord::kSize);
    // The fixture copies the project when it is built, so the twin has to be in the bytes by now.
    MergeFixture f(p);
    EXPECT_EQ(f.Merge(), Outcome::kFailed);
    EXPECT_EQ(f.Database(), p.database);
    EXPECT_NE(f.ui.First("error").find(S("变量数据库中有两个变量名为“阀门”(ID 105与ID 101)。"_gbk)),
              std::string::npos)
        << f.ui.First("error");
  }
}

// A deletion writes two numbers: the record's id becomes the free slot's id and the next index
// drops from 6 tags to 5. The deleted tag's other bytes stay, and no later record moves up.
TEST(MergeTest, DeleteMissingMarksTheRecordsFreeAndMovesNoOther) {
  MergeFixture f;
  f.csv = DropRow(f.csv, S("阀门"_gbk));
  // Without the option the tag is counted as missing but not listed for deletion.
  const MergeResult kept = f.Check(false);
  EXPECT_EQ(kept.missing, 1);
  EXPECT_EQ(kept.deleted.count(), 0);
  const MergeResult check = f.Check(true);
  EXPECT_EQ(check.deleted.text(), S("阀门 (I/O离散)，ID 105"_gbk));
  ASSERT_EQ(f.Merge(true), Outcome::kDone) << f.ui.messages.back();
  std::string expected = f.project.database;
  EncodeInt32(reinterpret_cast<std::uint8_t*>(expected.data()) + UserRecordOffset(28), kFreeSlotId);
  EncodeInt32(reinterpret_cast<std::uint8_t*>(expected.data()) + kNextIndexOffset,
              kFirstUserIndex + 5);
  EXPECT_EQ(f.Database(), expected);
  // Without the option the tag stays.
  MergeFixture g;
  g.csv = DropRow(g.csv, S("阀门"_gbk));
  ASSERT_EQ(g.Merge(false), Outcome::kDone);
  EXPECT_EQ(g.Database(), g.project.database);
}

TEST(MergeTest, TheQuestionOffersToDeleteTheTagsTheFileDoesNotName) {
  for (const bool checked : {false, true}) {
    MergeFixture f;
    f.csv = DropRow(f.csv, S("阀门"_gbk));
    // Stands for the user's answer to the option offered with the question. Ticking it deletes as
    // delete_missing does, although the call passes false.
    f.ui.check_option = checked;
    ASSERT_EQ(f.Merge(false), Outcome::kDone);
    EXPECT_EQ(f.ui.offered_option,
              S("删除TAGNAME.CSV中没有的1个变量（标记为空闲，其他变量的索引和ID不变）"_gbk));
    EXPECT_EQ(RecordAt(f.Database(), 28).Int(kId), checked ? kFreeSlotId : 105);
  }
  // Asked for at the console, the deletion is no question.
  MergeFixture f;
  f.csv = DropRow(f.csv, S("阀门"_gbk));
  ASSERT_EQ(f.Merge(true), Outcome::kDone);
  EXPECT_EQ(f.ui.offered_option, "");
}

TEST(MergeTest, AFileWithoutTagsKeepsEveryTagOrDeletesEveryOne) {
  MergeFixture f;
  f.csv.clear();
  ASSERT_EQ(f.Merge(false), Outcome::kDone);
  EXPECT_EQ(f.Database(), f.project.database);
  // Runs on the same fixture, which works because the merge before it left all six tags in place.
  ASSERT_EQ(f.Merge(true), Outcome::kDone);
  EXPECT_NE(f.ui.messages.back().find(S("本次合并将删除变量数据库中的全部6个变量。"_gbk)),
            std::string::npos);
  // With no tag in use the next index is back at the first user index, while the records stay in
  // their rows as free slots.
  EXPECT_EQ(NextIndexOf(f.Database()), kFirstUserIndex);
  for (const std::int64_t index : f.project.used) {
    EXPECT_EQ(RecordAt(f.Database(), index).Int(kId), kFreeSlotId);
  }
}

TEST(MergeTest, TheTagLimitHoldsForTheMergedDatabase) {
  EditorProject p;
  // One tag fewer than the limit of 65,434, so the first new row still fits and the second is
  // refused with a warning.
  std::vector<TagRecord> tags(kMaxImportedTags - 1, MakeTag(TagType::kMemoryDiscrete, ""));
  // The names have to differ, because a name held twice in the database stops a merge.
  for (std::size_t i = 0; i < tags.size(); ++i) tags[i].SetText(kName, "t" + std::to_string(i));
  p.database = ImportedDatabaseBytes(tags);
  MergeFixture f(p);
  f.csv = S("新甲,内存离散\r\n新乙,内存离散\r\n"_gbk);
  EXPECT_EQ(f.Merge(), Outcome::kWarned);
  EXPECT_EQ(f.ui.ReportBody(), S("第2行的变量“新乙”未添加：变量数目将超过上限65,434个。"_gbk));
  const std::string& merged = f.Database();
  EXPECT_EQ(NextIndexOf(merged), kFirstUserIndex + kMaxImportedTags);
  const TagRecord last = RecordAt(merged, kFirstUserIndex + kMaxImportedTags - 1);
  EXPECT_EQ(last.Text(kName), S("新甲"_gbk));
  // The ids run out together with the places: 65,434 consecutive ids that end at 65,534 begin at
  // 101.
  EXPECT_EQ(last.Int(kId), kFreeSlotId - 1);
  EXPECT_EQ(merged.size(), UserRecordOffset(kFirstUserIndex + kMaxImportedTags));
}

TEST(MergeTest, ACurveOfATagThatNeitherFileNorDatabaseHasIsSaid) {
  MergeFixture f;
  f.csv = EditCsv(f.csv, S("曲线"_gbk), S("曲线2变量名称"_gbk), S("压力"_gbk));
  f.csv = EditCsv(f.csv, S("曲线"_gbk), S("曲线3变量名称"_gbk), S("新甲"_gbk));
  f.csv += S("新甲,内存离散\r\n"_gbk);  // a tag of the file, drawn before its row
  EXPECT_EQ(f.Merge(), Outcome::kWarned);
  EXPECT_EQ(f.ui.ReportBody(),
            S("第12行：曲线2变量名称“压力”不是本文件或数据库中的变量，照原样导入。"_gbk));
  // The heading counts the merged database's tags: the database's and the one added.
  const std::string report = f.ui.First("warning");
  EXPECT_EQ(
      report.substr(0, report.find('\n')),
      S("导入完成：TAGNAME.DB现有7个变量，发现问题1处；原变量数据库保留在TAGNAME.BAK中。"_gbk));
  EXPECT_EQ(RecordAt(f.Database(), 33).Text(CurveTag(2)), S("压力"_gbk));
}

TEST(MergeTest, ACurveOfATagOfTheDatabaseAloneIsNoFinding) {
  // A part of the file: the curve's header row and its row, drawing a tag that only the database
  // holds.
  MergeFixture f;
  f.csv = EditCsv(f.csv, S("曲线"_gbk), S("曲线2变量名称"_gbk), S("计数"_gbk));
  const std::size_t row = f.csv.find(S("\r\n曲线,"_gbk));
  ASSERT_NE(row, std::string::npos);
  // `row` is the CR LF that ends the header line. Searching back from one position before it finds
  // the line end above, and 2 more is where the header begins.
  const std::size_t header = f.csv.rfind("\r\n", row - 1) + 2;
  // Searching from row + 2 skips the header's own line end and finds that of the curve's row,
  // which is kept, so the part is two complete lines.
  f.csv = f.csv.substr(header, f.csv.find("\r\n", row + 2) + 2 - header);
  EXPECT_EQ(f.Merge(), Outcome::kDone) << f.ui.messages.back();
  EXPECT_EQ(RecordAt(f.Database(), 33).Text(CurveTag(2)), S("计数"_gbk));
}

TEST(MergeTest, ADatabaseThatEndsEarlyIsCountedAsItIsAndSaidSo) {
  MergeFixture f;  // its CSV exported from the database before it was cut short
  // The records themselves stay: the next index now promises nine tags where six can be read,
  // which is how the merge notices an early end.
  EncodeInt32(reinterpret_cast<std::uint8_t*>(f.project.database.data()) + kNextIndexOffset,
              kFirstUserIndex + 9);
  // The fixture stored its copy when it was built, so the changed bytes have to be stored again.
  f.Set("TAGNAME.DB", f.project.database);
  EXPECT_EQ(f.Merge(), Outcome::kWarned);
  EXPECT_EQ(
      f.ui.ReportBody(),
      S("变量数据库文件（TAGNAME.DB）提前结束：应有9个变量，只读到6个；合并后的变量数据库只计读到的变量。"_gbk));
  EXPECT_EQ(NextIndexOf(f.Database()), kFirstUserIndex + 6);
}

TEST(MergeTest, TheMergeNeedsADatabase) {
  MergeFixture f;
  f.Set("TAGNAME.DB", "");
  EXPECT_EQ(f.Merge(), Outcome::kFailed);
  EXPECT_EQ(f.ui.First("error"), NoDatabaseToMergeMessage());
  EXPECT_EQ(*f.Get("TAGNAME.DB"), "");
}

TEST(MergeTest, TheReportListsEveryPart) {
  MergeFixture f;
  f.csv = EditCsv(f.csv, S("温度"_gbk), S("变量描述"_gbk), S("新"_gbk));
  f.csv = DropRow(f.csv, S("窗口"_gbk));
  f.csv += S("新甲,内存离散\r\n"_gbk);
  const MergeResult result = f.Check(true);
  EXPECT_EQ(MergeReport(result),
            S("修改1个变量：\n"
              "  第2行：温度 (内存实数)\n"
              "    变量描述：炉温 → 新\n"
              "新增1个变量：\n"
              "  第12行：新甲 (内存离散)，ID 401\n"
              "删除1个变量：\n"
              "  窗口 (报警窗口)，ID 400\n"
              "已有变量的索引和ID都不改变；新增的变量排在最后一个变量之后，取用没有变量使用的ID。\n"
              "合并TAGNAME.CSV：6个变量（修改1，新增1，不变4，拒绝0）；"
              "变量数据库中TAGNAME.CSV未列出的1个变量将被删除；未发现问题。"_gbk));
}

// Exports only the tags of one device and merges that part back. The five tags that the part does
// not name must stay, since delete_missing is off. The CSV is edited first; the workbook goes back
// as exported and must change nothing.
TEST(MergeTest, APartOfTheProjectMergedBackAfterAnEditChangesThoseTagsAlone) {
  for (const Format format : {Format::kCsv, Format::kWorkbook}) {
    MergeFixture f;
    Workspace ws = f.workspace();
    ASSERT_EQ(
        ExportCommand(ws, {.format = format, .filter = {.type = {}, .device = "PLC1", .name = {}}}),
        Outcome::kDone);
    const std::string part = *f.Get(format == Format::kCsv ? "TAGNAME.CSV" : "TAGNAME.XLSX");
    if (format == Format::kCsv) {
      // The tag of the device alone, below its header row.
      const std::vector<std::string> lines = Lines(part);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_TRUE(lines[0].starts_with(S("变量名称,变量类型,"_gbk)));
      EXPECT_TRUE(lines[1].starts_with(S("阀门,I/O离散,"_gbk)));
      // Merge stores `csv` over TAGNAME.CSV, so the edited part has to replace the full export
      // that the constructor put there.
      f.csv = EditCsv(part, S("阀门"_gbk), S("变量描述"_gbk), S("主阀"_gbk));
    }
    ASSERT_EQ(f.Merge(false, format), Outcome::kDone) << f.ui.messages.back();
    const std::string& merged = f.Database();
    ASSERT_EQ(merged.size(), f.project.database.size());
    // Goes over all nine rows, free slots included, where `used` would leave those out.
    for (std::int64_t index = kFirstUserIndex; index <= 34; ++index) {
      const TagRecord before = RecordAt(f.project.database, index);
      const TagRecord after = RecordAt(merged, index);
      if (format == Format::kCsv && index == 28) {
        EXPECT_EQ(after.Text(kDescription), S("主阀"_gbk));
        continue;
      }
      EXPECT_EQ(std::memcmp(before.data(), after.data(), TagRecord::kSize), 0) << index;
    }
    EXPECT_EQ(merged.substr(0, kUserAreaOffset), f.project.database.substr(0, kUserAreaOffset));
  }
}

}  // namespace
}  // namespace tavorin
