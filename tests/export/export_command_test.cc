/*
 * Drives ExportCommand from the bytes of a database to the finished TAGNAME.CSV and checks the
 * outcome, the files left in the project and what the user was shown. Most tests build TAGNAME.DB
 * with DatabaseBytes, whose first argument is the header's next index: user tags start at 26, so
 * 30 announces four tags and 26 none. Expected messages are GBK bytes, hence the _gbk literals. A
 * failed or cancelled export has to leave the previous target, no temporary file and no open file.
 */
#include "export/export_command.h"

#include <gtest/gtest.h>

#include "app/command.h"
#include "base/gbk.h"
#include "export/csv_row.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

using namespace field;

using Names = std::vector<std::string>;

// googletest builds a new object for each test, so files and recorded messages never reach the
// next test. Within one test they persist from one Export to the next, which is why the loops
// below reset `ui`, or its messages, before comparing whole message lists.
class ExportCommandTest : public ::testing::Test, public ProjectFixture {
 protected:
  Outcome Export(const ExportOptions& options = {}) {
    Workspace ws = workspace();
    return ExportCommand(ws, options);
  }

  // The header rows ("H<type>") and tag rows (the tag's name) of the exported file, in order.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string* csv = Get("TAGNAME.CSV");
    // A missing file gives the same empty list as a file without rows, so tests that care about
    // absence ask Get instead.
    if (csv == nullptr) return lines;
    std::string header;
    for (std::size_t begin = 0; begin < csv->size();) {
      const std::size_t end = csv->find("\r\n", begin);
      // The \r\n stays in `line` because the header row it is compared with ends in it too. Rows
      // must all end in \r\n, since the next `begin` is computed from the position found.
      const std::string line = csv->substr(begin, end - begin + 2);
      bool is_header = false;
      for (int type = 0; type < kUserTagTypes; ++type) {
        CsvHeaderRow(static_cast<TagType>(type), header);
        if (line == header) {
          // Types that share a header row are reported under the lower number: 2 becomes 1 and 6
          // becomes 5, so a section of reals reads H1 like one of integers.
          lines.push_back("H" + std::to_string(type == 2 || type == 6 ? type - 1 : type));
          is_header = true;
          break;
        }
      }
      // Cutting at the first comma is enough here because none of the tag names used with Lines
      // contains one.
      if (!is_header) lines.push_back(line.substr(0, line.find(',')));
      begin = end + 2;
    }
    return lines;
  }
};

TEST_F(ExportCommandTest, HeaderRowBeforeEveryRunOfOneType) {
  // 30 - 26 announces four tags. Type 0 stands on both sides of c, so the second H0 shows that
  // rows keep the order of the database and are not grouped by type.
  Set("TAGNAME.DB",
      DatabaseBytes(30,
                    {MakeTag(TagType::kMemoryDiscrete, "a"), MakeTag(TagType::kMemoryDiscrete, "b"),
                     MakeTag(TagType::kIoInteger, "c"), MakeTag(TagType::kMemoryDiscrete, "d")}));
  EXPECT_EQ(Export(), Outcome::kDone);
  EXPECT_EQ(Lines(), (Names{"H0", "a", "b", "H5", "c", "H0", "d"}));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(ui.progress_open);
  EXPECT_EQ(ui.progress_windows_opened, 1);
  EXPECT_EQ(ui.progress_lines.back(), "正在转换变量“d” ..."_gbk);
  EXPECT_EQ(ui.first_progress_line, "变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk);

  // Integer and real types share a header row, and still begin a section each.
  Set("TAGNAME.DB", DatabaseBytes(28, {MakeTag(TagType::kMemoryInteger, "i"),
                                       MakeTag(TagType::kMemoryReal, "r")}));
  EXPECT_EQ(Export(), Outcome::kDone);
  EXPECT_EQ(Lines(), (Names{"H1", "i", "H1", "r"}));
}

TEST_F(ExportCommandTest, FreeSlotsAndUnknownTypes) {
  TagRecord free_slot = MakeTag(TagType::kMemoryInteger, "free");
  // The id alone marks the slot as free. Type and name stay those of a normal tag, so "free" would
  // turn up in Lines if the slot were exported.
  free_slot.SetInt(kId, kFreeSlotId);
  TagRecord unknown = MakeTag(TagType::kMemoryInteger, "type12");
  unknown.SetInt(kType, 12);
  // nextIndex counts three used records; the free slot is stepped over.
  Set("TAGNAME.DB", DatabaseBytes(29, {MakeTag(TagType::kMemoryInteger, "a"), free_slot, unknown,
                                       MakeTag(TagType::kMemoryInteger, "b")}));
  EXPECT_EQ(Export(), Outcome::kWarned);
  // type12 uses up one of the three counted records but writes no row. It does not end the run of
  // integers either, so b follows a without a second H1.
  EXPECT_EQ(Lines(), (Names{"H1", "a", "b"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0],
            "warning: "_gbk.data() +
                std::string("有1个变量的类型无法导出（类型代码大于9），未写入TAGNAME.CSV；"
                            "再次导入后它们将从变量数据库中消失。"_gbk));
}

// A database shorter than its header announces is refused before anything is written, in both
// formats, whether or not the target exists; with salvage the rows that can be read are written,
// with the warning. Free slots make a file of the announced length end early too: that is found by
// the walk and refused before the replacement.
TEST_F(ExportCommandTest, DatabaseThatEndsEarlyIsAnErrorUnlessSalvaged) {
  TagRecord free_slot = MakeTag(TagType::kAlarmWindow, "free");
  free_slot.SetInt(kId, kFreeSlotId);
  // 31 - 26 announces five tags, but only two whole records follow.
  const std::string short_file = DatabaseBytes(31, {MakeTag(TagType::kAlarmWindow, "a"),
                                                    MakeTag(TagType::kAlarmWindow, "b")}) +
                                 std::string(100, '\0');  // and part of a third record
  // 29 - 26 announces three tags and the file has four slots, so it is long enough for its header.
  // Stepping over both free slots leaves only a and b, one tag short.
  const std::string with_free_slots =
      DatabaseBytes(29, {MakeTag(TagType::kAlarmWindow, "a"), free_slot, free_slot,
                         MakeTag(TagType::kAlarmWindow, "b")});
  struct Case {
    const std::string* database;
    std::int64_t announced;
    const char* target;
  } cases[] = {{&short_file, 5, "TAGNAME.CSV"},
               {&short_file, 5, "TAGNAME.XLSX"},
               {&with_free_slots, 3, "TAGNAME.CSV"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const ExportOptions options{
        .format = std::string_view(c.target) == "TAGNAME.CSV" ? Format::kCsv : Format::kWorkbook};
    const std::string counts =
        S("应有"_gbk) + std::to_string(c.announced) + S("个变量，只读到2个。"_gbk);
    Set("TAGNAME.DB", *c.database);
    for (const bool existing : {true, false}) {
      ui = {};
      if (existing) {
        Set(c.target, "previous");
      } else {
        // The target still holds "previous" from the first pass, as the refused export did not
        // touch it, and has to go for the pass without a target.
        if (Get(c.target) != nullptr) fs.Remove(Path(c.target));
      }
      EXPECT_EQ(Export(options), Outcome::kFailed);
      EXPECT_EQ(ui.messages,
                (std::vector<std::string>{
                    "error: " + S("变量数据库文件（TAGNAME.DB）不完整："_gbk) + counts +
                    (existing ? S("原有的"_gbk) + c.target + S("未被改动。"_gbk)
                              : S("未生成"_gbk) + c.target + S("。"_gbk))}));
      if (existing) {
        EXPECT_EQ(*Get(c.target), "previous");
      } else {
        EXPECT_EQ(Get(c.target), nullptr);
      }
      EXPECT_FALSE(ui.progress_open);
      EXPECT_EQ(fs.open_files(), 0);
    }
    // The file too short for its header is refused before a row is shown or written.
    if (c.database == &short_file) {
      // `ui` was reset for each pass, so this counts the windows of the last one, without a
      // target. The free-slot case is left out because its shortage shows only during the walk.
      EXPECT_EQ(ui.progress_windows_opened, 0);
    }

    ui = {};
    ExportOptions salvage = options;
    salvage.salvage = true;
    EXPECT_EQ(Export(salvage), Outcome::kWarned);
    // Lines reads TAGNAME.CSV alone, so the workbook is checked by outcome and message only.
    if (options.format == Format::kCsv) {
      EXPECT_EQ(Lines(), (Names{"H8", "a", "b"}));
    }
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{
                  "warning: " + S("变量数据库文件（TAGNAME.DB）提前结束："_gbk) + S("应有"_gbk) +
                  std::to_string(c.announced) + S("个变量，只读到2个，已写出2行。"_gbk)}));
  }
}

TEST_F(ExportCommandTest, EmptyAndDamagedDatabasesLeaveTheCsvAlone) {
  // The header decides each case: 26 means no tags even when a record follows, lower values (25
  // and -1) mean a damaged file, and a file that fails the signature, such as the one with an
  // underscore for the space, is reported as not existing.
  struct Case {
    std::string database;
    Outcome outcome;
    std::string message;
  } cases[] = {
      {DatabaseBytes(26, {MakeTag(TagType::kMemoryDiscrete, "ignored")}), Outcome::kWarned,
       "warning: " + S("变量数据库文件（TAGNAME.DB）中没有变量，原有的TAGNAME.CSV未被改动。"_gbk)},
      {DatabaseBytes(25, {}), Outcome::kFailed,
       "error: "_gbk.data() + S("变量数据库文件(TAGNAME.DB)已损坏!"_gbk)},
      {DatabaseBytes(-1, {}), Outcome::kFailed,
       "error: "_gbk.data() + S("变量数据库文件(TAGNAME.DB)已损坏!"_gbk)},
      {"Brelvantock_V7.12", Outcome::kFailed,
       "error: "_gbk.data() + S("变量数据库文件(TAGNAME.DB)不存在!"_gbk)},
      {"", Outcome::kFailed, "error: "_gbk.data() + S("变量数据库文件(TAGNAME.DB)不存在!"_gbk)},
      // Ends before nextIndex: an empty database.
      {"Brelvantock V7.12", Outcome::kWarned,
       "warning: " + S("变量数据库文件（TAGNAME.DB）中没有变量，原有的TAGNAME.CSV未被改动。"_gbk)},
  };
  for (const Case& c : cases) {
    // Only the messages are cleared. The count of progress windows runs on over the cases, so the
    // 0 below covers every export so far.
    ui.messages.clear();
    Set("TAGNAME.CSV", "previous");
    Set("TAGNAME.DB", c.database);
    EXPECT_EQ(Export(), c.outcome);
    EXPECT_EQ(*Get("TAGNAME.CSV"), "previous");
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    }
    EXPECT_EQ(ui.progress_windows_opened, 0);
  }
}

TEST_F(ExportCommandTest, OnlyReadsTheDatabaseAndTheDeviceTable) {
  Set("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kMemoryMessage, "m")}));
  // Asking for write access to the database would now be refused, so kDone shows that reading is
  // enough.
  fs.SetReadOnly(Path("TAGNAME.DB"));
  EXPECT_EQ(Export(), Outcome::kDone);
  EXPECT_EQ(Lines(), (Names{"H3", "m"}));
  // The test supplies no device table: the export succeeds without one and does not create it.
  EXPECT_EQ(Get("DEVICE.DRV"), nullptr);
  EXPECT_EQ(Get("TAGNAME.TMP"), nullptr);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(ExportCommandTest, MissingDirectoryOrDatabase) {
  EXPECT_EQ(Export(), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("变量数据库文件(TAGNAME.DB)不存在!"_gbk));
  EXPECT_EQ(Get("TAGNAME.DB"), nullptr);  // nothing created

  // The directory is checked before the database, so this run gets its own message although
  // TAGNAME.DB is missing there as well.
  Workspace ws{fs, ui, "/", "/nowhere"};
  EXPECT_EQ(ExportCommand(ws), Outcome::kFailed);
  EXPECT_EQ(ui.messages.back(), "error: " + S("请先选择应用程序目录!"_gbk));
}

TEST_F(ExportCommandTest, FailedExportKeepsThePreviousCsv) {
  Set("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kMemoryMessage, "m")}));
  Set("TAGNAME.CSV", "previous");
  fs.SetReadOnly(Path("TAGNAME.CSV"));  // the rename over it fails
  EXPECT_EQ(Export(), Outcome::kFailed);
  EXPECT_EQ(*Get("TAGNAME.CSV"), "previous");
  // The refusal comes at the last step, when the rows are already in the temporary file, so the
  // export has to remove that file itself.
  EXPECT_EQ(Get("TAGNAME.TMP"), nullptr);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"file-error: " +
                                                   S("对 /proj/TAGNAME.CSV 的存取被拒绝。"_gbk)}));
  EXPECT_FALSE(ui.progress_open);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(ExportCommandTest, CountsTheRowsOnTheFourthLine) {
  std::vector<TagRecord> tags;
  for (int i = 0; i < 1200; ++i) tags.push_back(MakeTag(TagType::kMemoryInteger, "t"));
  // All 1,200 tags share the name t. The export does not reject duplicates, and each one moves the
  // counter on.
  Set("TAGNAME.DB", DatabaseBytes(26 + 1200, tags));
  EXPECT_EQ(Export(), Outcome::kDone);
  // An ASSERT, because front() and back() below are undefined on an empty vector.
  ASSERT_EQ(ui.counter_lines.size(), 1200u);
  EXPECT_EQ(ui.counter_lines.front(), "已转换 1 / 1,200 个变量"_gbk);
  EXPECT_EQ(ui.counter_lines.back(), "已转换 1,200 / 1,200 个变量"_gbk);
}

// A stop between rows, or after the last row before TAGNAME.CSV is replaced, leaves the previous
// TAGNAME.CSV and no temporary file, and says that nothing was changed.
TEST_F(ExportCommandTest, CancelledExportKeepsThePreviousCsv) {
  Set("TAGNAME.DB", DatabaseBytes(29, {MakeTag(TagType::kMemoryMessage, "a"),
                                       MakeTag(TagType::kMemoryMessage, "b"),
                                       MakeTag(TagType::kMemoryMessage, "c")}));
  // Of three tags, 1 stops with two rows still to come, and 3 stops when only the replacement of
  // the CSV is left.
  for (const int after : {1, 3}) {
    SCOPED_TRACE(after);
    ui = {};
    // Has to follow the reset of `ui`, which would clear it.
    ui.cancel_after_updates = after;
    Set("TAGNAME.CSV", "previous");
    EXPECT_EQ(Export(), Outcome::kCancelled);
    EXPECT_EQ(*Get("TAGNAME.CSV"), "previous");
    EXPECT_EQ(Get("TAGNAME.TMP"), nullptr);
    // No further row is announced once the stop is seen.
    EXPECT_EQ(ui.progress_lines.size(), static_cast<std::size_t>(after));
    EXPECT_FALSE(ui.progress_open);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"notice: " + std::string(kCancelledNotice)}));
    EXPECT_EQ(fs.open_files(), 0);
  }
}

TEST_F(ExportCommandTest, EmptyDatabaseWithoutCsvAndALeftoverTemporaryFile) {
  // With no previous CSV the warning says that none was produced, where the earlier test expects
  // one left unchanged.
  Set("TAGNAME.DB", DatabaseBytes(26, {}));
  EXPECT_EQ(Export(), Outcome::kWarned);
  EXPECT_EQ(
      ui.messages,
      (std::vector<std::string>{
          "warning: " + S("变量数据库文件（TAGNAME.DB）中没有变量，未生成TAGNAME.CSV。"_gbk)}));
  EXPECT_EQ(Get("TAGNAME.CSV"), nullptr);

  // What a killed export left is removed, never written through.
  Set("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kMemoryMessage, "m")}));
  Set("TAGNAME.TMP", "left behind");
  EXPECT_EQ(Export(), Outcome::kDone);
  EXPECT_EQ(Lines(), (Names{"H3", "m"}));
  EXPECT_EQ(Get("TAGNAME.TMP"), nullptr);
  EXPECT_EQ(Get("TAGNAME.LCK"), nullptr);
}

TEST_F(ExportCommandTest, Utf8WithByteOrderMark) {
  Set("TAGNAME.DB", DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "温度"_gbk)}));
  // The braces fill the first option, the encoding; the format keeps its default, CSV.
  EXPECT_EQ(Export({CsvEncoding::kUtf8}), Outcome::kDone);
  const std::string& csv = *Get("TAGNAME.CSV");
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // The literal has no _gbk: the row must come out in UTF-8 although the database holds the name
  // in GBK. The leading \r\n makes it match only at the start of a line after the header row.
  EXPECT_NE(csv.find("\r\n温度,报警窗口,,,0,999,\r\n"), std::string::npos);
}

TEST_F(ExportCommandTest, FindsFilesWhoseNamesDifferInCase) {
  fs.SetFile(Path("tagname.db"), DatabaseBytes(27, {MakeTag(TagType::kAlarmWindow, "w")}));
  fs.SetFile(Path("tagname.csv"), "previous");
  EXPECT_EQ(Export(), Outcome::kDone);
  // The export replaces the existing file under its own spelling; the next check rules out a
  // second file in capitals beside it.
  EXPECT_NE(fs.FileBytes(Path("tagname.csv"))->find("w,"), std::string::npos);
  EXPECT_EQ(Get("TAGNAME.CSV"), nullptr);
}

}  // namespace
}  // namespace tavorin
