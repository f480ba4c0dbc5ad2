#include "import/import_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "app/command.h"
#include "app/conversion.h"
#include "base/file_replacement.h"
#include "base/gbk.h"
#include "base/packed_file.h"
#include "export/csv_row.h"
#include "export/export_command.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "tagdb/database.h"
#include "tagdb/new_database.h"

namespace tavorin {
namespace {

using namespace field;

// Bytes of a database without user tags. Each imported tag adds 1024, so three tags give 12544 +
// 3072 = 15616.
constexpr std::size_t kFreshSize = 12544;

class ImportCommandTest : public ::testing::Test, public ProjectFixture {
 protected:
  // Imports with the default options. The workspace is built anew for each call, but fs and ui
  // keep what earlier calls left in them.
  Outcome Import() {
    Workspace ws = workspace();
    return ImportCommand(ws);
  }

  // The database must exist: the result of Get is dereferenced unchecked, and Get gives null for a
  // missing file.
  std::vector<TagRecord> Records() const { return UserRecords(*Get("TAGNAME.DB")); }

  // The import's findings, below the heading of its report.
  std::string Warning() const { return ui.ReportBody(); }

  static std::string Header(TagType type) {
    std::string line;
    CsvHeaderRow(type, line);
    return line;
  }
};

// data() hands the text over as a C string, which can be joined to a std::string with + but would
// end at the first NUL byte.
const std::string kAlarmRow = "w,报警窗口,,,1,999,\r\n"_gbk.data();

// An alarm window row named `name`.
std::string AlarmRow(std::string_view name) {
  return std::string(name) + S(",报警窗口,,,1,999,\r\n"_gbk);
}

TEST_F(ImportCommandTest, RowsBecomeRecordsNumberedFrom101) {
  Set("TAGNAME.CSV", Header(TagType::kAlarmWindow) + kAlarmRow + Header(TagType::kMemoryMessage) +
                         "m,内存信息,,,hello,是,否,\r\n"_gbk.data() + AlarmRow("w2"));
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_TRUE(ui.messages.empty());  // no database yet: no question
  const std::string& db = *Get("TAGNAME.DB");
  EXPECT_EQ(db.size(), kFreshSize + 3 * 1024);
  EXPECT_EQ(db.substr(20, 4), std::string("\x1D\0\0\0", 4));
  const std::vector<TagRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].Int(kId), 101 + i);
  EXPECT_EQ(records[1].Text(kInitialMessage), "hello");
  EXPECT_EQ(records[1].Int(kWebPublish), 1);
  EXPECT_EQ(ui.first_progress_line, "Microsoft EXCEL(.CSV) --> 变量数据库(.DB)"_gbk);
  // Line 3 names the file; line 4 counts the lines read, from the first tag row on; once they
  // are read, line 3 says that the database is being written.
  std::vector<std::string> steps(4, S("正在转换“TAGNAME.CSV”"_gbk));
  steps.push_back(S("正在写入TAGNAME.DB…"_gbk));
  EXPECT_EQ(ui.progress_lines, steps);
  EXPECT_EQ(ui.counter_lines,
            (std::vector<std::string>{"", "已读取 2 行"_gbk.data(), "已读取 4 行"_gbk.data(),
                                      "已读取 5 行"_gbk.data(), "已读取 5 行"_gbk.data()}));
  EXPECT_FALSE(ui.progress_open);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(ImportCommandTest, QuestionBeforeAnExistingDatabaseIsOverwritten) {
  const std::string valid = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  struct Case {
    std::string database;  // "-" for none
    bool asked;
  } cases[] = {{valid, true}, {"damaged, not empty", true}, {"", false}, {"-", false}};
  for (const Case& c : cases) {
    ui.messages.clear();
    ui.answer = false;
    fs.Remove(Path("TAGNAME.DB"));
    if (c.database != "-") Set("TAGNAME.DB", c.database);
    Set("TAGNAME.CSV", kAlarmRow);
    const Outcome outcome = Import();
    EXPECT_EQ(!ui.messages.empty(), c.asked) << c.database;
    if (c.asked) {
      EXPECT_EQ(outcome, Outcome::kDeclined);
      EXPECT_EQ(ui.messages[0],
                "question: " + S("本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk));
      EXPECT_EQ(*Get("TAGNAME.DB"), c.database);  // No changes nothing
      EXPECT_EQ(ui.progress_windows_opened, 0);
    } else {
      EXPECT_EQ(outcome, Outcome::kDone);
      EXPECT_EQ(Get("TAGNAME.DB")->size(), kFreshSize + 1024);
    }
  }
  ui.answer = true;
  Set("TAGNAME.DB", valid);
  EXPECT_EQ(Import(), Outcome::kDone);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Text(kName), "w");
}

// A stop at the start, between rows, or after the last row leaves TAGNAME.DB and TAGNAME.BAK as
// they were and no new file.
TEST_F(ImportCommandTest, CancelledImportChangesNothing) {
  // Three rows give four updates, one at the start and one after each row. Cancelling after 1, 2
  // and 4 therefore stops before the first row, after the first and after the last.
  Set("TAGNAME.CSV", kAlarmRow + kAlarmRow + kAlarmRow);
  for (const int after : {1, 2, 4}) {
    SCOPED_TRACE(after);
    // Replaces the whole recorder, not only the messages: the count of progress lines below must
    // start from zero in each round. The fresh recorder also answers Yes, so the question about
    // the existing database does not end the run as declined.
    ui = {};
    // The content need not be a real database, since it is only compared byte for byte afterwards.
    Set("TAGNAME.DB", "previous");
    Set("TAGNAME.BAK", "older");
    ui.cancel_after_updates = after;
    EXPECT_EQ(Import(), Outcome::kCancelled);
    EXPECT_EQ(*Get("TAGNAME.DB"), "previous");
    EXPECT_EQ(*Get("TAGNAME.BAK"), "older");
    EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
    EXPECT_EQ(Get("TAGNAME.LCK"), nullptr);
    // No further update may follow the one at which the user cancelled.
    EXPECT_EQ(ui.progress_lines.size(), static_cast<std::size_t>(after));
    EXPECT_EQ(ui.messages.back(), "notice: " + std::string(kCancelledNotice));
    EXPECT_FALSE(ui.progress_open);
    EXPECT_EQ(fs.open_files(), 0);
  }
}

TEST_F(ImportCommandTest, MissingCsvChangesNothing) {
  const std::string valid = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  Set("TAGNAME.DB", valid);
  EXPECT_EQ(Import(), Outcome::kFailed);
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"error: " + S("EXCEL文件(TAGNAME.CSV)不存在!"_gbk)}));
  EXPECT_EQ(*Get("TAGNAME.DB"), valid);
  EXPECT_EQ(Get("TAGNAME.CSV"), nullptr);
  EXPECT_EQ(Get("DEVICE.DRV"), nullptr);

  Workspace ws{fs, ui, "/", "/nowhere"};
  EXPECT_EQ(ImportCommand(ws), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("请先选择应用程序目录!"_gbk));
}

TEST_F(ImportCommandTest, ReadOnlyAndEmptyCsv) {
  // Without an earlier database, an empty CSV is no reason for a warning; the result is just the
  // fresh database. Read-only access to the CSV is enough because the import does not write to it.
  Set("TAGNAME.CSV", "");
  fs.SetReadOnly(Path("TAGNAME.CSV"));
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(Get("TAGNAME.DB")->size(), kFreshSize);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImportCommandTest, StopsAtAnUnknownRowAndSaysSoUnlessOnlyBlankRowsFollow) {
  struct Case {
    std::string tail;
    std::size_t records;
    std::string warning;
  } cases[] = {
      {"", 2, ""},
      {",,,,,,\n,,,\r\n\r\n", 2, ""},  // blank rows as spreadsheets write them
      {"\r\n" + kAlarmRow, 2,
       "第3行的变量类型“”无法识别，导入在此停止，此行及其后各行未导入；已导入2个变量。"_gbk.data()},
      {"x,报警窗囗,,\r\n"_gbk.data(), 2,
       "第3行的变量类型“报警窗囗”无法识别，导入在此停止，此行及其后各行未导入；已导入2个变量。"_gbk
           .data()},
      {" ,\r\n", 2,
       "第3行的变量类型“”无法识别，导入在此停止，此行及其后各行未导入；已导入2个变量。"_gbk.data()},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    Set("TAGNAME.CSV", AlarmRow("a") + AlarmRow("b") + c.tail);
    // A warning does not undo the import: the two rows before the stop are in the new database in
    // every case.
    EXPECT_EQ(Import(), c.warning.empty() ? Outcome::kDone : Outcome::kWarned);
    EXPECT_EQ(Records().size(), c.records);
    EXPECT_EQ(Warning(), c.warning);
    EXPECT_FALSE(ui.progress_open);
  }
}

TEST_F(ImportCommandTest, RowsAsSpreadsheetsSaveThem) {
  // LF line ends, quoted fields, padding commas.
  Set("TAGNAME.CSV",
      "\"a,b\",报警窗口,\"say \"\"hi\"\"\",g,1,999,,,,\n\"multi\r\nline\",历史曲线,,,,,,,,,\n"_gbk);
  // The line break inside quotes belongs to the name, whereas the bare LF after the padding commas
  // ends the row. A doubled quote stands for one, and fields beyond the type's columns are ignored
  // without a warning.
  EXPECT_EQ(Import(), Outcome::kDone);
  const std::vector<TagRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Text(kName), "a,b");
  EXPECT_EQ(records[0].Text(kDescription), "say \"hi\"");
  EXPECT_EQ(records[1].Text(kName), "multi\r\nline");
}

// The import's report opens with a heading: done, the tags, the findings, and where the previous
// database is kept when there was one; it proposes TAGNAME导入报告.txt in the project directory.
TEST_F(ImportCommandTest, TheReportOpensWithAHeading) {
  const std::string rows = std::string(40, 'n') + S(",报警窗口,,,1,2,\r\n"_gbk) + kAlarmRow;
  Set("TAGNAME.CSV", rows);
  EXPECT_EQ(Import(), Outcome::kWarned);
  EXPECT_EQ(ui.First("warning"), S("导入完成：TAGNAME.DB现有2个变量，发现问题1处。\n"
                                   "第1行的“变量名称”超出字段长度，已截断。"_gbk));
  EXPECT_EQ(ui.report_path, Path("TAGNAME导入报告.txt"_gbk));

  ui = {};
  Set("TAGNAME.CSV", rows + std::string(20000, 'x') + "\r\n");
  EXPECT_EQ(Import(), Outcome::kWarned);
  EXPECT_EQ(ui.First("warning"),
            S("导入完成：TAGNAME.DB现有2个变量，发现问题2处；原变量数据库保留在TAGNAME.BAK中。\n"
              "第1行的“变量名称”超出字段长度，已截断。\n"
              "第3行过长（超过16,384字节），未导入。"_gbk));

  // Without findings there is no report.
  ui = {};
  Set("TAGNAME.CSV", kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(ui.First("warning"), "");
}

TEST_F(ImportCommandTest, WarnsOfCutTextsLongRowsAndUnconvertibleCharacters) {
  const std::string long_name(40, 'n');
  Set("TAGNAME.CSV",
      long_name + ",报警窗口,,,1,2,\r\n"_gbk.data() + std::string(20000, 'x') + "\r\n" + kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kWarned);
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].Text(kName), std::string(35, 'n'));
  EXPECT_EQ(Warning(), std::string("第1行的“变量名称”超出字段长度，已截断。\n"
                                   "第2行过长（超过16,384字节），未导入。"_gbk));

  ui.messages.clear();
  Set("TAGNAME.CSV", "\xEF\xBB\xBF温度😀,报警窗口,描述,,1,2,\r\n");
  EXPECT_EQ(Import(), Outcome::kWarned);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Text(kName), "温度?"_gbk);
  EXPECT_EQ(Records()[0].Text(kDescription), "描述"_gbk);
  EXPECT_EQ(Warning(), "第1行有1个字符无法用GBK表示，已替换为“?”。"_gbk);
}

TEST_F(ImportCommandTest, WarnsOfBytesNotGbkTextsEndedByANulAndNamesUsedTwice) {
  Set("TAGNAME.CSV", kAlarmRow + "x\xFF" + S(",报警窗口,,,1,2,\r\n"_gbk) + "w" +
                         S(",报警窗口,"_gbk) + std::string("a\0b,,1,2,\r\n", 11));
  EXPECT_EQ(Import(), Outcome::kWarned);
  const std::vector<TagRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);  // both rows named w are imported
  EXPECT_EQ(records[1].Text(kName), "x\xFF");
  EXPECT_EQ(records[2].Text(kDescription), "a");
  EXPECT_EQ(Warning(), std::string("第2行的“变量名称”含有不是GBK字符的字节，已照原样导入。\n"
                                   "第3行的“变量描述”含有零字节（NUL），其后的内容未导入。\n"
                                   "第3行的变量名“w”与第1行重复。"_gbk));
}

TEST_F(ImportCommandTest, ThePrefaceStandsAboveTheQuestionWhenOneIsAsked) {
  int calls = 0;
  const QuestionPreface preface = [&](const DeviceTable&) {
    ++calls;
    return S("TAGNAME.CSV: 1个变量"_gbk);
  };
  Set("TAGNAME.CSV", kAlarmRow);
  Workspace ws = workspace();
  EXPECT_EQ(ImportCommand(ws, {}, preface), Outcome::kDone);  // no database: no question
  EXPECT_EQ(calls, 0);
  ui.answer = false;
  EXPECT_EQ(ImportCommand(ws, {}, preface), Outcome::kDeclined);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{
                "question: " + std::string("TAGNAME.CSV: 1个变量\n"
                                           "本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk)}));
}

TEST_F(ImportCommandTest, EachRecordDependsOnlyOnItsRow) {
  Set("TAGNAME.CSV", S("v,报警窗口,"_gbk) + std::string(60, 'd') + ",,1,2,\r\n" + kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kDone);
  const std::vector<TagRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  TagRecord expected = MakeTag(TagType::kAlarmWindow, "w");
  expected.Clear();
  ResetTagRecord(expected);
  expected.SetInt(kType, 8);
  expected.SetText(kName, "w");
  expected.SetInt(kStartPriority, 1);
  expected.SetInt(kEndPriority, 999);
  expected.SetInt(kWebPublish, 0);
  expected.SetInt(kId, 102);
  EXPECT_EQ(std::memcmp(records[1].data(), expected.data(), TagRecord::kSize), 0);
}

TEST_F(ImportCommandTest, StopsBeforeTheTagThatWouldGetTheFreeSlotId) {
  std::string csv;
  for (std::int64_t i = 0; i < kMaxImportedTags + 2; ++i) csv += AlarmRow(std::to_string(i));
  Set("TAGNAME.CSV", csv);
  EXPECT_EQ(Import(), Outcome::kWarned);
  const std::string& db = *Get("TAGNAME.DB");
  EXPECT_EQ(db.size(), kFreshSize + kMaxImportedTags * 1024);
  EXPECT_EQ(UserRecords(db).back().Int(kId), 0xFFFE);
  EXPECT_EQ(Warning(), "变量数目超过上限65,434个，自第65435行起的各行未导入。"_gbk);
}

TEST_F(ImportCommandTest, PreviousDatabaseIsKeptAsTheBackup) {
  const std::string old = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  // Real content is put in the database and some other text in the backup, so it can be told which
  // of the two survives.
  Set("TAGNAME.DB", old);
  Set("TAGNAME.BAK", "an older backup");
  Set("TAGNAME.CSV", kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(Records()[0].Text(kName), "w");
  EXPECT_EQ(*Get("TAGNAME.BAK"), old);
  // Nothing else is left in the directory.
  for (const char* name : {"TAGNAME.NEW", "TAGNAME.LCK", "TAGNAME.TMP"}) {
    EXPECT_EQ(Get(name), nullptr) << name;
  }

  // Without a database to keep, the backup stays as it is.
  fs.Remove(Path("TAGNAME.DB"));
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(*Get("TAGNAME.BAK"), old);
}

// The bytes of generation `n` of the fixture's project, "-" when it has none or it is damaged.
std::string GenerationBytes(FileSystem& fs, const ProjectFixture& project, int n) {
  const std::string path = project.Path(GenerationFileName(n));
  if (!fs.Exists(path)) return "-";
  if (n == 1) return *project.Get(GenerationFileName(n));
  std::string bytes;
  const bool whole =
      UnpackFile(fs, path, [&](const char* data, std::size_t size) { bytes.append(data, size); });
  return whole ? bytes : "-";
}

TEST_F(ImportCommandTest, EachReplacedDatabaseIsKeptAsAGenerationOfTheLastTen) {
  std::vector<std::string> databases{DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "d0")})};
  Set("TAGNAME.DB", databases[0]);
  for (int i = 1; i <= 11; ++i) {
    Set("TAGNAME.CSV", AlarmRow("d" + std::to_string(i)));
    ASSERT_EQ(Import(), Outcome::kDone);
    databases.push_back(*Get("TAGNAME.DB"));
  }
  // Eleven databases replaced: the last ten are kept, the newest as TAGNAME.BAK, byte for byte.
  for (int n = 1; n <= kGenerationsKept; ++n) {
    EXPECT_TRUE(GenerationBytes(fs, *this, n) == databases[11 - n]) << "generation " << n;
  }
  EXPECT_EQ(Get("TAGNAME.B11"), nullptr);
  EXPECT_EQ(Get("TAGNAME.PAK"), nullptr);

  // The same import again makes the same database; a third time, it replaces a database identical
  // to the newest generation, which is not kept twice: nothing moves.
  ASSERT_EQ(Import(), Outcome::kDone);
  ASSERT_TRUE(*Get("TAGNAME.DB") == databases[11]);
  ASSERT_EQ(Import(), Outcome::kDone);
  EXPECT_TRUE(*Get("TAGNAME.BAK") == databases[11]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 2) == databases[10]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 10) == databases[2]);

  // A free place in the line (an interrupted push) is filled without dropping the oldest.
  fs.Remove(Path("TAGNAME.B05"));
  const std::string oldest = GenerationBytes(fs, *this, 10);
  Set("TAGNAME.CSV", AlarmRow("d12"));
  ASSERT_EQ(Import(), Outcome::kDone);  // it replaces the newest generation's twin
  Set("TAGNAME.CSV", AlarmRow("d13"));
  ASSERT_EQ(Import(), Outcome::kDone);
  EXPECT_TRUE(GenerationBytes(fs, *this, 10) == oldest);
  EXPECT_TRUE(GenerationBytes(fs, *this, 2) == databases[11]);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(ImportCommandTest, EachGenerationIsRestoredAndTheRestoreUndone) {
  std::vector<std::string> databases{DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "d0")})};
  Set("TAGNAME.DB", databases[0]);
  for (int i = 1; i <= 4; ++i) {
    Set("TAGNAME.CSV", AlarmRow("d" + std::to_string(i)) + AlarmRow("e" + std::to_string(i)));
    ASSERT_EQ(Import(), Outcome::kDone);
    databases.push_back(*Get("TAGNAME.DB"));
  }
  Workspace ws = workspace();
  const std::vector<GenerationInfo> list = ListGenerations(ws);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].file, "TAGNAME.BAK");
  EXPECT_EQ(list[3].file, "TAGNAME.B04");
  EXPECT_EQ(list[0].tags, 2);
  EXPECT_EQ(list[3].tags, 1);  // d0
  EXPECT_TRUE(list[3].valid);

  // Generation 3 (d1) back; the database it replaces (d4) becomes generation 1, so that
  // restoring generation 1 undoes the restore.
  ASSERT_EQ(RestoreCommand(ws, 3), Outcome::kDone);
  EXPECT_TRUE(*Get("TAGNAME.DB") == databases[1]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 1) == databases[4]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 2) == databases[3]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 5) == databases[0]);
  ASSERT_EQ(RestoreCommand(ws, 1), Outcome::kDone);
  EXPECT_TRUE(*Get("TAGNAME.DB") == databases[4]);
  EXPECT_TRUE(GenerationBytes(fs, *this, 1) == databases[1]);

  // A generation that is not there, or damaged, changes nothing.
  ui.messages.clear();
  EXPECT_EQ(RestoreCommand(ws, 9), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("没有变量数据库的备份文件(TAGNAME.B09)!"_gbk));
  std::string damaged = *Get("TAGNAME.B03");
  damaged[damaged.size() / 2] ^= 0x55;
  Set("TAGNAME.B03", damaged);
  EXPECT_FALSE(ListGenerations(ws)[2].valid);
  EXPECT_EQ(RestoreCommand(ws, 3), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("备份文件(TAGNAME.B03)不是有效的变量数据库!"_gbk));
  EXPECT_TRUE(*Get("TAGNAME.DB") == databases[4]);
  EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
  EXPECT_EQ(fs.open_files(), 0);
}

// Each generation says when and by which command it was replaced: TAGNAME.BAK in TAGNAME.GEN, an
// older one in its packed header. A generation of a version without stamps, or one that its
// record does not describe, is unknown, and stays unknown as it moves down the line.
TEST_F(ImportCommandTest, EachGenerationSaysWhenAndByWhatItWasReplaced) {
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  Set("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "d0")}));
  const std::int64_t before = now();
  Set("TAGNAME.CSV", AlarmRow("d1"));
  ASSERT_EQ(Import(), Outcome::kDone);
  Workspace ws = workspace();
  ASSERT_EQ(RestoreCommand(ws, 1), Outcome::kDone);
  const std::int64_t after = now();
  std::vector<GenerationInfo> list = ListGenerations(ws);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].stamp.command, static_cast<std::uint32_t>(ReplacingCommand::kRestore));
  EXPECT_EQ(list[1].stamp.command, static_cast<std::uint32_t>(ReplacingCommand::kImport));
  for (const GenerationInfo& g : list) {
    EXPECT_GE(g.stamp.time, before);
    EXPECT_LE(g.stamp.time, after);
    EXPECT_EQ(StampTimeText(g.stamp).size(), 19u);  // 2026-12-31 09:51:25
  }
  EXPECT_EQ(StampCommandWord(list[0].stamp), "restore");
  EXPECT_EQ(StampCommandText(list[1].stamp), "导入"_gbk);

  // A generation packed by the first version (no stamp in its header) and a TAGNAME.BAK without
  // its record: unknown.
  std::string packed = *Get("TAGNAME.B02");
  packed.replace(0, 8, "TAVPACK1");
  packed.erase(20, 12);
  Set("TAGNAME.B02", packed);
  fs.Remove(Path("TAGNAME.GEN"));
  list = ListGenerations(ws);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[1].valid);
  EXPECT_EQ(list[0].stamp, GenerationStamp{});
  EXPECT_EQ(list[1].stamp, GenerationStamp{});
  EXPECT_EQ(StampTimeText(list[0].stamp), "");
  EXPECT_EQ(StampCommandWord(list[0].stamp), "unknown");
  EXPECT_EQ(StampCommandText(list[0].stamp), "未知"_gbk);

  // The unknown TAGNAME.BAK goes down the line unknown; the new one has its stamp.
  Set("TAGNAME.CSV", AlarmRow("d2"));
  ASSERT_EQ(Import(), Outcome::kDone);
  list = ListGenerations(ws);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].stamp.command, static_cast<std::uint32_t>(ReplacingCommand::kImport));
  EXPECT_EQ(list[1].stamp, GenerationStamp{});
  EXPECT_EQ(list[2].stamp, GenerationStamp{});

  // A TAGNAME.BAK that its record does not describe (replaced behind the system's back).
  Set("TAGNAME.BAK", DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "x")}));
  EXPECT_EQ(ListGenerations(ws)[0].stamp, GenerationStamp{});
  // A stamp that a killed command was writing is removed by the next command that takes the lock.
  Set("TAGNAME.GET", "a stamp being written");
  EXPECT_EQ(ExportCommand(ws), Outcome::kDone);
  EXPECT_EQ(Get("TAGNAME.GET"), nullptr);
  EXPECT_EQ(fs.open_files(), 0);
}

// The generations of the largest project (65,434 tags, each generation its own) together take at
// most twice the size of its database.
TEST_F(ImportCommandTest, TheGenerationsOfTheLargestProjectTakeAtMostTwiceItsSize) {
  Workspace ws = workspace();
  std::uint64_t database_size = 0;
  for (int g = 0; g <= kGenerationsKept + 1; ++g) {
    std::vector<TagRecord> tags;
    tags.reserve(kMaxImportedTags);
    for (std::int64_t i = 0; i < kMaxImportedTags; ++i) {
      tags.push_back(MakeTag(TagType::kAlarmWindow,
                             "g" + std::to_string(g) + "_" + std::to_string(i * 7919 % 100003)));
    }
    const std::string bytes = ImportedDatabaseBytes(tags);
    database_size = bytes.size();
    FileReplacement replacement(fs, Path("TAGNAME.NEW"), Path("TAGNAME.DB"));
    replacement.file().Write(bytes);
    replacement.CommitKeepingBackup(DatabaseReplacementNames(ws));
  }
  std::uint64_t kept = 0;
  for (int n = 1; n <= kGenerationsKept; ++n) {
    ASSERT_NE(Get(GenerationFileName(n)), nullptr) << n;
    kept += Get(GenerationFileName(n))->size();
  }
  RecordProperty("database_bytes", static_cast<int>(database_size));
  RecordProperty("generation_bytes", static_cast<int>(kept));
  std::printf("10 generations of a %llu-byte database: %llu bytes\n",
              static_cast<unsigned long long>(database_size),
              static_cast<unsigned long long>(kept));
  EXPECT_LE(kept, 2 * database_size);
}

TEST_F(ImportCommandTest, LeftoversOfAKilledImportAreRemoved) {
  Set("TAGNAME.NEW", "half a database");
  Set("TAGNAME.LCK", "");
  Set("TAGNAME.CSV", kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kDone);
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
  EXPECT_EQ(Get("TAGNAME.LCK"), nullptr);
  EXPECT_NE(ui.First("notice").find("TAGNAME.NEW"), std::string::npos);
}

// What a command killed while it replaced TAGNAME.DB left, as the next command that takes the
// lock (an export, here) finds it: finished or undone, with a notice, never losing a database.
TEST_F(ImportCommandTest, AnInterruptedReplacementIsFinishedOrUndone) {
  const std::string older = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "older")});
  const std::string old = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  const std::string fresh = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "new")});
  const std::string half = fresh.substr(0, fresh.size() - 100);  // short of the record it counts
  const std::string none = "<missing>";
  const struct {
    const char* what;
    std::vector<std::pair<const char*, std::string>> left;
    std::string database, backup;  // afterwards
    const char* notice;            // a part of it
  } cases[] = {
      // Decided (TAGNAME.SWP): finished, before or after the backup took its new file.
      {"ready",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", older}, {"TAGNAME.SWP", fresh}},
       fresh,
       old,
       "已完成"},
      {"ready with the backup in place",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", old}, {"TAGNAME.SWP", fresh}, {"TAGNAME.OLD", old}},
       fresh,
       old,
       "已完成"},
      // A restore's: the previous backup is only under TAGNAME.SWP.
      {"restore ready",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", old}, {"TAGNAME.SWP", older}},
       older,
       old,
       "已完成"},
      {"ready but not a database",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", older}, {"TAGNAME.SWP", "x"}},
       old,
       older,
       "不是有效的变量数据库"},
      // Still being written (TAGNAME.NEW): undone.
      {"new, unfinished",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", older}, {"TAGNAME.NEW", half}},
       old,
       older,
       "已撤销"},
      {"second name only",
       {{"TAGNAME.DB", old}, {"TAGNAME.BAK", older}, {"TAGNAME.OLD", old}},
       old,
       older,
       "TAGNAME.OLD"},
      // A complete database where one of the two names is missing may be its only copy.
      {"new and complete, no backup",
       {{"TAGNAME.DB", old}, {"TAGNAME.NEW", fresh}},
       old,
       fresh,
       "已保留为TAGNAME.BAK"},
      {"new and complete, no database",
       {{"TAGNAME.BAK", older}, {"TAGNAME.NEW", fresh}},
       fresh,
       older,
       "已成为TAGNAME.DB"},
      {"new but unfinished, no backup",
       {{"TAGNAME.DB", old}, {"TAGNAME.NEW", half}},
       old,
       none,
       "已撤销"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"TAGNAME.DB", "TAGNAME.BAK", "TAGNAME.NEW", "TAGNAME.SWP",
                             "TAGNAME.OLD", "TAGNAME.CSV"}) {
      fs.Remove(Path(name));
    }
    ui.messages.clear();
    for (const auto& [name, bytes] : c.left) Set(name, bytes);
    Workspace ws = workspace();
    ExportCommand(ws);
    const auto bytes = [&](const char* name) { return Get(name) ? *Get(name) : none; };
    EXPECT_TRUE(bytes("TAGNAME.DB") == c.database);
    EXPECT_TRUE(bytes("TAGNAME.BAK") == c.backup);
    for (const char* name : {"TAGNAME.NEW", "TAGNAME.SWP", "TAGNAME.OLD"}) {
      EXPECT_EQ(Get(name), nullptr) << name;
    }
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.front().starts_with("notice: ")) << ui.messages.front();
    EXPECT_NE(ui.messages.front().find(*Utf8ToGbk(c.notice)), std::string::npos)
        << ui.messages.front();
  }
}

TEST_F(ImportCommandTest, ReadOnlyDatabaseIsRefusedAndKept) {
  const std::string old = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  Set("TAGNAME.DB", old);
  Set("TAGNAME.BAK", "an older backup");
  fs.SetReadOnly(Path("TAGNAME.DB"));
  Set("TAGNAME.CSV", kAlarmRow);
  EXPECT_EQ(Import(), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "file-error: " + S("对 /proj/TAGNAME.DB 的存取被拒绝。"_gbk));
  EXPECT_EQ(*Get("TAGNAME.DB"), old);
  EXPECT_EQ(*Get("TAGNAME.BAK"), "an older backup");
  EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
  EXPECT_FALSE(ui.progress_open);
}

// While another command holds the project's lock, every command that writes refuses at once and
// changes nothing.
TEST_F(ImportCommandTest, SecondCommandIsRefusedWhileOneRuns) {
  const std::string old = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  Set("TAGNAME.DB", old);
  Set("TAGNAME.BAK", old);
  Set("TAGNAME.CSV", kAlarmRow);
  const std::unique_ptr<FileLock> running = fs.Lock(Path("TAGNAME.LCK"));
  ASSERT_NE(running, nullptr);
  const std::string refused =
      "error: " + S("另一个数据转换正在此应用程序目录中进行，请等它结束后再试!"_gbk);
  Outcome (*const commands[])(Workspace&) = {
      [](Workspace& ws) { return ImportCommand(ws); },
      [](Workspace& ws) { return ExportCommand(ws); },
      [](Workspace& ws) { return RestoreCommand(ws); },
  };
  for (const auto command : commands) {
    ui.messages.clear();
    Workspace ws = workspace();
    EXPECT_EQ(command(ws), Outcome::kFailed);
    EXPECT_EQ(ui.messages, std::vector<std::string>{refused});
    EXPECT_EQ(*Get("TAGNAME.DB"), old);
    EXPECT_EQ(*Get("TAGNAME.CSV"), kAlarmRow);
    EXPECT_EQ(ui.progress_windows_opened, 0);
  }
}

// A CSV without a single tag row still gives the new, empty database, but over a database that
// held tags it says how many there were and where they are kept.
TEST_F(ImportCommandTest, NoTagRowsOverADatabaseWithTagsIsAWarning) {
  const std::string old =
      DatabaseBytes(29, {MakeTag(TagType::kAlarmWindow, "a"), MakeTag(TagType::kAlarmWindow, "b"),
                         MakeTag(TagType::kAlarmWindow, "c")});
  const std::string kept =
      "TAGNAME.CSV中没有变量行，新的变量数据库不含任何变量；原变量数据库的3个变量保留在TAGNAME.BAK中。"_gbk
          .data();
  struct Case {
    std::string csv;
    std::string warning;
  } cases[] = {
      {"", kept},
      {Header(TagType::kAlarmWindow), kept},
      {"PK\x03\x04 not a CSV\r\nat all\r\n",
       "第1行的变量类型“”无法识别，导入在此停止，此行及其后各行未导入；已导入0个变量。\n"_gbk
               .data() +
           kept},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    // Every round needs the three tags back, because the round before replaced the database with
    // an empty one.
    Set("TAGNAME.DB", old);
    Set("TAGNAME.CSV", c.csv);
    EXPECT_EQ(Import(), Outcome::kWarned);
    // In the last case both reasons apply, and the warning joins them with a line break, the
    // unknown type first.
    EXPECT_EQ(Warning(), c.warning);
    EXPECT_EQ(Get("TAGNAME.DB")->size(), kFreshSize);
    EXPECT_EQ(*Get("TAGNAME.BAK"), old);
  }
  // Over a database without tags there is nothing to say.
  ui.messages.clear();
  Set("TAGNAME.DB", DatabaseBytes(26, {}));
  Set("TAGNAME.CSV", "");
  EXPECT_EQ(Import(), Outcome::kDone);
  // A database without tags is still a file with content, so the question is asked; only the
  // warning is dropped.
  EXPECT_EQ(ui.messages.size(), 1u);  // the question
}

TEST_F(ImportCommandTest, RestoreSwapsTheBackupBack) {
  const std::string old = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "old")});
  Set("TAGNAME.DB", old);
  Set("TAGNAME.CSV", kAlarmRow);
  ASSERT_EQ(Import(), Outcome::kDone);
  const std::string imported = *Get("TAGNAME.DB");
  Workspace ws = workspace();

  ui.messages.clear();
  EXPECT_EQ(RestoreCommand(ws), Outcome::kDone);
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"question: " +
                                     S("本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk)});
  EXPECT_EQ(*Get("TAGNAME.DB"), old);
  EXPECT_EQ(*Get("TAGNAME.BAK"), imported);
  EXPECT_EQ(RestoreCommand(ws), Outcome::kDone);  // the import again
  EXPECT_EQ(*Get("TAGNAME.DB"), imported);
  EXPECT_EQ(*Get("TAGNAME.BAK"), old);
  EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
  EXPECT_EQ(Get("TAGNAME.LCK"), nullptr);
  EXPECT_EQ(fs.open_files(), 0);

  ui.answer = false;
  EXPECT_EQ(RestoreCommand(ws), Outcome::kDeclined);
  EXPECT_EQ(*Get("TAGNAME.DB"), imported);
  EXPECT_EQ(*Get("TAGNAME.BAK"), old);
  ui.answer = true;

  // Without a database, the backup becomes it and stays.
  fs.Remove(Path("TAGNAME.DB"));
  ui.messages.clear();
  EXPECT_EQ(RestoreCommand(ws), Outcome::kDone);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(*Get("TAGNAME.DB"), old);
  EXPECT_EQ(*Get("TAGNAME.BAK"), old);
}

TEST_F(ImportCommandTest, RestoreRefusesWithoutAValidBackup) {
  const std::string db = DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "db")});
  Set("TAGNAME.DB", db);
  Workspace ws = workspace();
  EXPECT_EQ(RestoreCommand(ws), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("没有变量数据库的备份文件(TAGNAME.BAK)!"_gbk));
  for (const std::string& backup : {std::string(), std::string("File Header, not a database")}) {
    Set("TAGNAME.BAK", backup);
    EXPECT_EQ(RestoreCommand(ws), Outcome::kFailed);
    EXPECT_EQ(ui.messages.back(), "error: " + S("备份文件(TAGNAME.BAK)不是有效的变量数据库!"_gbk));
    EXPECT_EQ(*Get("TAGNAME.BAK"), backup);
  }
  EXPECT_EQ(*Get("TAGNAME.DB"), db);
  EXPECT_EQ(fs.open_files(), 0);
  Workspace nowhere{fs, ui, "/", "/nowhere"};
  EXPECT_EQ(RestoreCommand(nowhere), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("请先选择应用程序目录!"_gbk));
}

}  // namespace
}  // namespace tavorin
