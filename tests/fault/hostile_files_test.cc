// Damaged and hostile files, each with its defined result: databases cut short or with a header
// out of range, device tables with counts out of range, texts without their NUL, CSV files that no
// spreadsheet writes, damaged and hostile workbooks, and paths at and past their length limits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/project.h"
#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/paths.h"
#include "check/check_command.h"
#include "export/export_command.h"
#include "import/csv_reader.h"
#include "import/import_command.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"
#include "support/project_fixture.h"
#include "support/zip_builder.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "workbook/zip_format.h"

namespace tavorin {
namespace {

::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << part << "\" in \"" << text << "\"";
}

// Put in place before an export so that a byte-for-byte comparison afterwards shows whether the
// export touched the file. Its type column is empty, so it differs from what a successful export
// of a tag would write.
constexpr char kPreviousCsv[] = "previous,\r\n";

// The number of tag rows of a CSV file, read as the import reads it.
int TagRows(const std::string& csv) {
  // Rows are counted by content, not by line: a row counts when its second field is a type name
  // that TagTypeFromText knows, so a heading line or a row with an empty type adds nothing. Fields
  // are numbered from 1 here, which matches the column order that Row writes.
  const std::unique_ptr<File> file = MemoryFileSystem::FileOf("/c.csv", csv);
  CsvReader reader(*file);
  TextRow row;
  int rows = 0;
  while (reader.Next(row)) rows += TagTypeFromText(row.Field(2)).has_value() ? 1 : 0;
  return rows;
}

std::string Joined(const std::vector<std::string>& messages) {
  // Every message gets a line end, so a piece searched for in the result cannot match across two
  // messages unless it holds a line end itself. No messages give "", which the tests compare with
  // directly.
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  return all;
}

// A minimal tag row: the name and the type column only.
std::string Row(std::string_view name, std::string_view type = "内存离散"_gbk) {
  // The name is taken as a string_view with its length, so a name holding a NUL byte goes into the
  // row whole. The trailing comma opens a third, empty field, the description.
  return std::string(name) + "," + std::string(type) + ",\r\n";
}

TEST(HostileDatabaseTest, CutAtEveryLengthUpToTwoRecords) {
  // User tags start at index 26, so a next index of 28 promises two tags, at 26 and 27. The header
  // keeps that promise however short the file is cut, and this is what lets the export notice
  // missing records.
  const std::string whole =
      DatabaseBytes(28, {MakeTag(TagType::kMemoryDiscrete, "A"), MakeTag(TagType::kIoReal, "B")});
  // Both ends are included: length 0 is an existing but empty file, and the full size is the
  // undamaged database, the one length that must export both tags without salvaging.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::string cut = whole.substr(0, length);
    {
      ProjectFixture p;
      p.Set(kDatabaseFileName, cut);
      p.Set(kCsvFileName, kPreviousCsv);
      Workspace ws = p.workspace();
      const Outcome outcome = ExportCommand(ws);
      // Counts the complete records left after the cut; a partial one does not count. A length of
      // kUserAreaOffset + kSize + 5 gives 1, and kUserAreaOffset + kSize - 1 gives 0. The test for
      // a shorter length must come first: both operands are unsigned, and the subtraction would
      // wrap to a huge number.
      const std::int64_t records =
          length < kUserAreaOffset
              ? 0
              : std::min<std::int64_t>(2, (length - kUserAreaOffset) / TagRecord::kSize);
      // The branches go from the shortest file to the longest, and each relies on the earlier ones
      // having failed. A file too short for the signature comparison is reported in the same words
      // as a missing database, and the previous CSV stays.
      if (length < kSignatureComparedBytes) {
        EXPECT_EQ(outcome, Outcome::kFailed);
        EXPECT_EQ(p.ui.messages,
                  std::vector<std::string>{"error: " + S("变量数据库文件(TAGNAME.DB)不存在!"_gbk)});
        EXPECT_EQ(*p.Get(kCsvFileName), kPreviousCsv);
      } else if (length < kNextIndexOffset + 4) {  // no complete header: an empty database
        EXPECT_EQ(outcome, Outcome::kWarned);
        EXPECT_EQ(
            p.ui.messages,
            std::vector<std::string>{
                "warning: " +
                S("变量数据库文件（TAGNAME.DB）中没有变量，原有的TAGNAME.CSV未被改动。"_gbk)});
        EXPECT_EQ(*p.Get(kCsvFileName), kPreviousCsv);
      } else if (records < 2) {  // refused, or what can be read when salvaging
        // The header promises two tags but fewer complete records follow. The plain export must
        // refuse with one message giving both counts and leave the CSV alone.
        EXPECT_EQ(outcome, Outcome::kFailed);
        const std::string counts =
            S("应有2个变量，只读到"_gbk) + std::to_string(records) + S("个"_gbk);
        EXPECT_EQ(p.ui.messages.size(), 1u);
        EXPECT_TRUE(Contains(Joined(p.ui.messages), S("不完整："_gbk) + counts));
        EXPECT_EQ(*p.Get(kCsvFileName), kPreviousCsv);
        // Cleared so that the next check sees the messages of the salvaging run alone. That run
        // states the same counts as a warning and writes the tags it could read, which may be
        // none.
        p.ui.messages.clear();
        EXPECT_EQ(ExportCommand(ws, {.salvage = true}), Outcome::kWarned);
        EXPECT_TRUE(Contains(Joined(p.ui.messages), S("提前结束："_gbk) + counts));
        EXPECT_EQ(TagRows(*p.Get(kCsvFileName)), records);
      } else {
        EXPECT_EQ(outcome, Outcome::kDone);
        EXPECT_EQ(TagRows(*p.Get(kCsvFileName)), 2);
      }
      // Reading a damaged database must not alter it, salvaging included, and whichever branch was
      // taken, no file may be left open.
      EXPECT_EQ(*p.Get(kDatabaseFileName), cut);
      EXPECT_EQ(p.fs.open_files(), 0);
    }
    {
      // The cut file as the database an import overwrites: asked about when not empty, and
      // always replaced by a sound database.
      ProjectFixture p;
      p.Set(kDatabaseFileName, cut);
      p.Set(kCsvFileName, Row("X"));
      Workspace ws = p.workspace();
      EXPECT_EQ(ImportCommand(ws), Outcome::kDone);
      // The single message is the question about overwriting. An existing file of zero bytes
      // counts as empty, so the import goes ahead without asking.
      EXPECT_EQ(p.ui.messages.size(), length > 0 ? 1u : 0u);
      const std::string& database = *p.Get(kDatabaseFileName);
      // The one imported tag X takes index 26, so the next index is 27. The size must be exactly
      // the offset where record 27 would start: a longer previous file must leave no tail behind,
      // and a shorter one no gap.
      EXPECT_EQ(NextIndexOf(database), 27);
      EXPECT_EQ(database.size(), UserRecordOffset(27));
      // The backup keeps the damaged bytes as they were, cut included. A zero-byte database has
      // nothing worth keeping, so no backup is made.
      if (length > 0) {
        EXPECT_EQ(*p.Get(kBackupFileName), cut);
      } else {
        EXPECT_EQ(p.Get(kBackupFileName), nullptr);
      }
    }
  }
}

TEST(HostileDatabaseTest, NextIndexOutOfRange) {
  struct Case {
    std::int32_t next_index;
    Outcome outcome;
    int rows;  // -1: TAGNAME.CSV is left as it was
    std::string message;
  };
  const std::string damaged = "error: " + S("变量数据库文件(TAGNAME.DB)已损坏!"_gbk);
  // The boundary is the first user index, 26: at that value the database is merely empty, and one
  // below it is damaged. INT32_MAX is not rejected as damage but as a shortage, because it
  // promises 2,147,483,647 - 26 = 2,147,483,621 tags while two are there. The message shows that
  // the count did not overflow and that reading stopped at the end of the file.
  const Case cases[] = {
      {INT32_MIN, Outcome::kFailed, -1, damaged},
      {-1, Outcome::kFailed, -1, damaged},
      {0, Outcome::kFailed, -1, damaged},
      {25, Outcome::kFailed, -1, damaged},
      {26, Outcome::kWarned, -1, S("变量数据库文件（TAGNAME.DB）中没有变量"_gbk)},
      {27, Outcome::kDone, 1, ""},
      {INT32_MAX, Outcome::kFailed, -1, S("应有2,147,483,621个变量，只读到2个"_gbk)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nextIndex " + std::to_string(c.next_index));
    ProjectFixture p;
    // Two records are written whatever the index says. With next index 27 the second record
    // therefore lies past the end of the list, and the export must leave it out: one row, not two.
    p.Set(kDatabaseFileName, DatabaseBytes(c.next_index, {MakeTag(TagType::kMemoryReal, "A"),
                                                          MakeTag(TagType::kMemoryReal, "B")}));
    p.Set(kCsvFileName, kPreviousCsv);
    Workspace ws = p.workspace();
    EXPECT_EQ(ExportCommand(ws), c.outcome);
    if (c.message.empty()) {
      EXPECT_TRUE(p.ui.messages.empty());
    } else {
      EXPECT_TRUE(Contains(Joined(p.ui.messages), c.message));
    }
    if (c.rows < 0) {
      EXPECT_EQ(*p.Get(kCsvFileName), kPreviousCsv);
    } else {
      EXPECT_EQ(TagRows(*p.Get(kCsvFileName)), c.rows);
    }
  }
}

TEST(HostileDatabaseTest, TextFieldsWithoutNulStayInsideTheirWidth) {
  TagRecord r = MakeTag(TagType::kIoReal, "");
  for (const Field f :
       {field::kName, field::kDescription, field::kInitialMessage, field::kOnMessage,
        field::kOffMessage, field::kDeviceName, field::kRegisterName, field::kAlarmGroup,
        field::kPiecewiseText, field::kLongRegisterName, field::kAlarmExtension1,
        field::kAlarmExtension2}) {
    // Fills each field to its last byte, leaving no NUL to stop at. The letter depends on the
    // offset, so reading too far shows up: the name at offset 8 is 36 times 'i', and the
    // description that follows at offset 44 starts with 's'.
    std::fill_n(r.data() + f.offset, f.width, static_cast<std::uint8_t>('a' + f.offset % 26));
  }
  r.SetInt(field::kConversionMode, kPiecewiseLinear);
  const std::string name(36, 'a' + 8 % 26);
  const std::string description(64, 'a' + 44 % 26);
  const std::string points(144, 'a' + 600 % 26);

  ProjectFixture p;
  p.Set(kDatabaseFileName, DatabaseBytes(27, {r}));
  Workspace ws = p.workspace();
  ASSERT_EQ(ExportCommand(ws), Outcome::kDone);
  const std::string csv = *p.Get(kCsvFileName);
  // The line end before the name and the commas around the texts are part of the search, so a
  // match also proves the exact lengths: one letter too many, or one borrowed from the next field,
  // would break it.
  EXPECT_TRUE(Contains(csv, "\r\n" + name + S(",I/O实数,"_gbk) + description + ","));
  EXPECT_TRUE(Contains(csv, S(",分段线性:"_gbk) + points + ","));

  // Read back, every text is cut to its field's width less one byte, and that is reported.
  p.ui.messages.clear();
  ASSERT_EQ(ImportCommand(ws), Outcome::kWarned);
  EXPECT_TRUE(Contains(Joined(p.ui.messages), S("超出字段长度，已截断"_gbk)));
  // The 36-byte name returns as 35 bytes, the 64-byte description as 63 and the 144-byte points as
  // 143. Exporting a full field and importing it again thus loses its last byte, which is why the
  // import is expected to warn.
  const std::vector<TagRecord> records = UserRecords(*p.Get(kDatabaseFileName));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text(field::kName), name.substr(0, 35));
  EXPECT_EQ(records[0].Text(field::kDescription), description.substr(0, 63));
  EXPECT_EQ(records[0].Text(field::kPiecewiseText), points.substr(0, 143));
}

TEST(HostileDeviceFileTest, CountOutOfRange) {
  // Builds a device file whose header count is independent of the records that follow it. The
  // records are identical, kind 7 and name "D", so a lookup by name tells whether at least one was
  // loaded.
  const auto with_count = [](std::int32_t count, int records) {
    return DeviceFileBytes(std::vector<Device>(records, {7, "D"}), {.count = count});
  };
  // The number loaded is the smallest of the count, the records present and the table's 128
  // places, and 0 for a count that is zero or negative. So 2 of 3 loads 2, INT32_MAX of 3 stops at
  // the 3 present, and 129 of 130 stops at 128.
  const struct {
    std::int32_t count;
    int records;
    int loaded;
  } cases[] = {
      {INT32_MIN, 3, 0}, {-1, 3, 0},        {0, 3, 0},       {2, 3, 2},
      {3, 3, 3},         {INT32_MAX, 3, 3}, {129, 130, 128}, {INT32_MAX, 130, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " of " + std::to_string(c.records));
    MemoryFileSystem fs;
    fs.AddDirectory("/");
    fs.SetFile("/DEVICE.DRV", with_count(c.count, c.records));
    DeviceTable table;
    LoadDeviceTable(fs, "/DEVICE.DRV", table);
    EXPECT_EQ(table.count(), c.loaded);
    EXPECT_EQ(table.FindDeviceKind("D"),
              c.loaded > 0 ? std::optional<std::int32_t>(7) : std::nullopt);
  }
}

TEST(HostileCsvTest, FilesNoSpreadsheetWrites) {
  const std::string ten_megabytes(10 << 20, 'x');
  const std::string too_long = S("第1行过长"_gbk);
  const std::string unrecognised = S("第1行的变量类型“”无法识别"_gbk);
  // None of these files makes the import fail: bad lines are skipped or repaired with a warning.
  // An overlong line costs that line alone, so the row after 10 MB of text still becomes a tag.
  // Rows with nothing in them, be they commas or bare line ends, pass silently, while a row of
  // quotes or NUL bytes has content and is reported for its type, which the message shows as
  // empty.
  const struct {
    const char* name;
    std::string csv;
    Outcome outcome;
    int tags;
    std::string message;  // a part of the warning, or "" for none
  } cases[] = {
      {"one 10 MB line", ten_megabytes, Outcome::kWarned, 0, too_long},
      {"10 MB line, then a row", ten_megabytes + "\r\n" + Row("A"), Outcome::kWarned, 1, too_long},
      {"10 MB quoted field", "\"" + ten_megabytes, Outcome::kWarned, 0, too_long},
      {"only quotes", std::string(1000, '"'), Outcome::kWarned, 0, unrecognised},
      {"only quotes, odd", std::string(1001, '"'), Outcome::kWarned, 0, unrecognised},
      {"only commas", std::string(1000, ',') + "\r\n" + std::string(5, ','), Outcome::kDone, 0, ""},
      {"only line ends", "\r\n\n\r\n", Outcome::kDone, 0, ""},
      {"NUL bytes", std::string(100, '\0'), Outcome::kWarned, 0, unrecognised},
      {"NUL in a name", Row(std::string_view("A\0B", 3)), Outcome::kWarned, 1,
       S("第1行的“变量名称”含有零字节（NUL）"_gbk)},
      {"invalid GBK pairs", Row("\x81\x20\xFF\xFF\x80"), Outcome::kWarned, 1,
       S("第1行的“变量名称”含有不是GBK字符的字节"_gbk)},
      {"lone lead byte at the end", Row("A") + S("B,内存离散,"_gbk) + "\x81", Outcome::kWarned, 2,
       S("第2行的“变量描述”含有不是GBK字符的字节"_gbk)},
      {"lead byte cut from a long name", Row(std::string(35, 'A') + "\xB0"), Outcome::kWarned, 1,
       S("超出字段长度"_gbk)},
      {"BOM and invalid UTF-8", "\xEF\xBB\xBF\xC3\x28\xFF,内存离散,\r\n", Outcome::kWarned, 1,
       S("有2个字符无法用GBK表示"_gbk)},
      {"BOM only", "\xEF\xBB\xBF", Outcome::kDone, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture p;
    p.Set(kCsvFileName, c.csv);
    Workspace ws = p.workspace();
    EXPECT_EQ(ImportCommand(ws), c.outcome);
    const std::string all = Joined(p.ui.messages);
    if (c.message.empty()) {
      EXPECT_EQ(all, "");
    } else {
      EXPECT_TRUE(Contains(all, c.message));
    }
    const std::string& database = *p.Get(kDatabaseFileName);
    // A database is written even when no row could be used: with 0 tags the next index is 26 and
    // the file ends where the user records would begin. Checking the size as well catches records
    // written but not counted.
    EXPECT_EQ(NextIndexOf(database), kFirstUserIndex + c.tags);
    EXPECT_EQ(database.size(), UserRecordOffset(kFirstUserIndex + c.tags));
    EXPECT_EQ(p.fs.open_files(), 0);
  }
}

TEST(HostileCsvTest, OddBytesAreKeptAsTheyAre) {
  // The name field holds 35 bytes besides its NUL. 34 letters and a two-byte character make 36,
  // and cutting at 35 would leave half a character, so it goes entirely and 34 letters stay. With
  // 35 letters and a lone lead byte, the cut falls just before that byte. A NUL ends the name,
  // giving "A". In the UTF-8 case the bytes C3 and FF each become "?", while 28, a plain "(",
  // survives between them.
  const struct {
    std::string csv;
    std::string name;
    std::string description;
  } cases[] = {
      {Row(std::string_view("A\0B", 3)), "A", ""},
      {Row("\x81\x20\xFF\xFF\x80"), "\x81\x20\xFF\xFF\x80", ""},
      {S("B,内存离散,"_gbk) + "\x81", "B", "\x81"},
      {Row(std::string(34, 'A') + "\xB0\xA1"), std::string(34, 'A'), ""},
      {Row(std::string(35, 'A') + "\xB0"), std::string(35, 'A'), ""},
      {"\xEF\xBB\xBF\xC3\x28\xFF,内存离散,\r\n", "?(?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture p;
    p.Set(kCsvFileName, c.csv);
    Workspace ws = p.workspace();
    // The outcome is not looked at, since most of these rows import with a warning; what counts
    // here is the bytes that reach the record.
    ImportCommand(ws);
    const std::vector<TagRecord> records = UserRecords(*p.Get(kDatabaseFileName));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Text(field::kName), c.name);
    EXPECT_EQ(records[0].Text(field::kDescription), c.description);
  }
}

// `zip` with its last record of type Record (its central directory's last file header, or its
// end record) changed by `change`.
template <typename Record, typename Change>
std::string WithRecord(std::string zip, Change change) {
  std::array<std::uint8_t, Record::kSize> bytes{};
  std::uint8_t signature[4];
  EncodeFixed32(signature, Record::kSignature);
  // The signature is searched from the end, so with several entries the last one's header is
  // changed, and equal bytes earlier in the file do not matter. The record must be present: the
  // position is used without a check. Read, change and Write work on a copy of fixed size put back
  // in place, so nothing moves and the offsets stored elsewhere in the ZIP remain valid.
  const std::size_t at = zip.rfind(std::string_view(reinterpret_cast<char*>(signature), 4));
  std::memcpy(bytes.data(), zip.data() + at, bytes.size());
  Record record = Record::Read(bytes);
  change(record);
  record.Write(bytes);
  std::memcpy(zip.data() + at, bytes.data(), bytes.size());
  return zip;
}

// The workbook bytes are owned, but the message is a view. It must refer to text that outlives the
// returned vector, such as a literal, and not to a local string of HostileCases.
struct HostileCase {
  const char* what;
  std::string workbook;
  std::string_view message;  // a piece of the error's text (GBK)
};

std::vector<HostileCase> HostileCases() {
  // Sheet XML is written in UTF-8, whereas the messages compared below are GBK, so the type name
  // is converted before it goes into the sheet.
  const std::string type = GbkToUtf8("内存信息"_gbk);
  const std::string good_sheet =
      SheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>" +
               type + "</t></is></c></row>");
  const std::string good = BuildWorkbook({{"S", good_sheet}});
  std::string corrupt = good;
  // The part's name is 24 bytes long, so position 30 is the seventh byte after it. XOR with a
  // nonzero value is certain to change the byte, whatever it was.
  corrupt[corrupt.find("xl/worksheets/sheet1.xml") + 30] ^= 0x55;  // inside the sheet's data
  // Used in a part that declares a size of 100 bytes, so that inflating it yields about a thousand
  // times what the directory promises.
  const std::string big(100000, 'x');
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<a>";
  std::string many_lines;  // more than the reader's buffer holds
  for (int i = 0; i < 40000; ++i) many_lines += "<row></row>\n";
  // The text of the cell depends on an entity built from another entity. The expected message
  // names DOCTYPE, so the part is refused for its declaration and not for what the entities would
  // grow to.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;\">]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;"
      "</t></is></c></row></sheetData></worksheet>";
  // Some cases sit just past a limit. "<workbook/>" is 11 bytes, so a stored part declaring 12
  // contradicts itself. Three parts of 0x30000000 bytes declare 2,415,919,104 together, though two
  // of them would stay under 2,147,483,648. Seventeen sheets exceed 16, column XFE is one past
  // XFD, and row 1048577 is one past the last row of a worksheet. For overlapping entries, the
  // second header is pointed at offset 0, where the first entry's data lies.
  return {
      {"not a zip", "name,type\r\n", "不是ZIP格式的文件"_gbk},
      {"empty file", "", "不是ZIP格式的文件"_gbk},
      {"truncated", good.substr(0, good.size() / 2), "文件可能被截断"_gbk},
      {"corrupt data", corrupt, "xl/worksheets/sheet1.xml"},
      {"wrong checksum", BuildZip({{"xl/workbook.xml", "<workbook/>", true, std::nullopt, 1234}}),
       "CRC"},
      {"missing workbook part", BuildZip({{"[Content_Types].xml", "<Types/>"}}),
       "缺少部件xl/workbook.xml"_gbk},
      {"missing sheet part",
       BuildZip({{"xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" "
                  "Target=\"worksheets/s.xml\"/></Relationships>"}}),
       "缺少部件xl/worksheets/s.xml"_gbk},
      {"stored part whose sizes differ", BuildZip({{"xl/workbook.xml", "<workbook/>", false, 12}}),
       "大小记录不一致"_gbk},
      {"stored part with a wrong checksum",
       BuildZip({{"xl/workbook.xml", "<workbook/>", false, std::nullopt, 1234}}), "CRC"},
      {"part inflating short of its size",
       BuildZip({{"xl/workbook.xml", "<workbook/>", true, 100}}), "解压后比目录所记的短"_gbk},
      {"encrypted part",
       WithRecord<zip::CentralFileHeader>(BuildZip({{"xl/workbook.xml", "<workbook/>"}}),
                                          [](auto& h) { h.general_purpose_bit_flag = 1; }),
       "部件xl/workbook.xml已加密"_gbk},
      {"unsupported method",
       WithRecord<zip::CentralFileHeader>(BuildZip({{"xl/workbook.xml", "<workbook/>"}}),
                                          [](auto& h) { h.compression_method = 14; }),
       "部件xl/workbook.xml的压缩方法不受支持"_gbk},
      {"ZIP64",
       WithRecord<zip::EndOfCentralDirectory>(
           BuildZip({{"xl/workbook.xml", "<workbook/>"}}),
           [](auto& e) { e.entries_in_central_directory = 0xFFFF; }),
       "ZIP64"},
      {"multi-disk",
       WithRecord<zip::EndOfCentralDirectory>(BuildZip({{"xl/workbook.xml", "<workbook/>"}}),
                                              [](auto& e) { e.number_of_this_disk = 1; }),
       "分卷的ZIP文件不受支持"_gbk},
      {"part larger than the limit",
       BuildZip({{"xl/workbook.xml", "<workbook/>", true, 0x7FFFFFFF}}), "压缩炸弹"_gbk},
      {"part inflating beyond its size",
       BuildZip({{"xl/workbook.xml", "<workbook>" + big + "</workbook>", true, 100}}),
       "压缩炸弹"_gbk},
      {"entity bomb", BuildWorkbook({{"S", laughs}}), "DOCTYPE"},
      {"entries sharing their data",
       WithRecord<zip::CentralFileHeader>(
           BuildZip({{"xl/workbook.xml", "<workbook/>"}, {"xl/other.xml", "<other/>"}}),
           [](auto& h) { h.relative_offset_of_local_header = 0; }),
       "ZIP文件的条目相互重叠"_gbk},
      {"parts larger than the limit together",
       BuildZip({{"xl/workbook.xml", "<workbook/>", true, 0x30000000},
                 {"xl/a.xml", "<a/>", true, 0x30000000},
                 {"xl/b.xml", "<b/>", true, 0x30000000}}),
       "ZIP文件解压后共有2415919104字节, 超过上限2147483648字节"_gbk},
      {"more sheets than tag types and a few others",
       BuildWorkbook(std::vector<std::pair<std::string, std::string>>(17, {"S", good_sheet})),
       "工作表过多（超过16个"_gbk},
      {"one part listed as two sheets",
       BuildZip({{"xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"S\" r:id=\"r1\"/><sheet name=\"T\" "
                  "r:id=\"r2\"/></sheets></workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" "
                  "Target=\"worksheets/s.xml\"/><Relationship Id=\"r2\" Type=\"x/worksheet\" "
                  "Target=\"worksheets/s.xml\"/></Relationships>"},
                 {"xl/worksheets/s.xml", good_sheet}}),
       "工作表“T”与工作表“S”是同一部件xl/worksheets/s.xml"_gbk},
      {"part declared in another encoding",
       BuildWorkbook({{"S", "<?xml version='1.0' encoding = 'gbk'?>\r\n" +
                                good_sheet.substr(good_sheet.find("?>") + 4)}}),
       "部件xl/worksheets/sheet1.xml第1行: 声明的编码“gbk”不受支持"_gbk},
      {"undeclared entity",
       BuildWorkbook({{"S", SheetXml("<row><c t=\"inlineStr\"><is><t>&lol;</t></is></c></row>")}}),
       "&lol;"},
      {"deep nesting", BuildWorkbook({{"S", deep}}),
       "部件xl/worksheets/sheet1.xml第1行: 元素嵌套过深"_gbk},
      {"tags that do not pair, far into the part",
       BuildWorkbook({{"S", "<worksheet>\n<sheetData>" + many_lines + "<row></c>"}}),
       "部件xl/worksheets/sheet1.xml第40002行: 结束标记与开始标记不配对"_gbk},
      {"shared string out of range",
       BuildWorkbook({{"S", SheetXml("<row><c t=\"s\"><v>7</v></c></row>")}},
                     "<sst><si><t>x</t></si></sst>"),
       "共享字符串索引“7”超出范围(共有1个共享字符串)"_gbk},
      {"shared string without shared strings",
       BuildWorkbook({{"S", SheetXml("<row><c t=\"s\"><v>0</v></c></row>")}}), "超出范围"_gbk},
      {"cell column out of range",
       BuildWorkbook({{"S", SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")}}),
       "单元格引用“XFE1”超出范围"_gbk},
      {"cell row out of range",
       BuildWorkbook({{"S", SheetXml("<row><c r=\"A1048577\"><v>1</v></c></row>")}}),
       "单元格引用“A1048577”超出范围"_gbk},
      {"row number out of range", BuildWorkbook({{"S", SheetXml("<row r=\"0\"/>")}}),
       "行号“0”超出范围"_gbk},
      {"damage in the last sheet after good rows",
       BuildWorkbook({{"S", good_sheet}, {"T", SheetXml("<row><c r=\"1A\"/></row>")}}),
       "工作表“T”"_gbk},
  };
}

class HostileWorkbookTest : public ::testing::Test, public ProjectFixture {
 protected:
  Outcome Import() {
    Workspace ws = workspace();
    return ImportCommand(ws, {Format::kWorkbook});
  }
};

TEST_F(HostileWorkbookTest, RefusedWithAMessageAndNothingChanges) {
  // One valid tag is already in the project, so that an import which replaced or emptied the
  // database before finding the damage would be noticed.
  const std::string database =
      DatabaseBytes(kFirstUserIndex + 1, {MakeTag(TagType::kMemoryDiscrete, "keep")});
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.what);
    // The fixture is created once for the whole test and shared by the cases, so messages and both
    // files are set afresh for each. Otherwise one case's messages could satisfy the next one's
    // checks.
    ui.messages.clear();
    Set("TAGNAME.DB", database);
    Set("TAGNAME.XLSX", c.workbook);
    EXPECT_EQ(Import(), Outcome::kFailed);
    ASSERT_FALSE(ui.messages.empty());
    // The error must be the last message; others may come before it. It has to begin with "error:
    // ", name the workbook's path and contain the piece that belongs to the case, so a refusal for
    // some other reason does not pass.
    const std::string& message = ui.messages.back();
    EXPECT_EQ(message.rfind("error: ", 0), 0u);
    EXPECT_NE(message.find("EXCEL工作簿 /proj/TAGNAME.XLSX: "_gbk), std::string::npos)
        << GbkToUtf8(message);
    EXPECT_NE(message.find(c.message), std::string::npos) << GbkToUtf8(message);
    EXPECT_EQ(*Get("TAGNAME.DB"), database);
    // Neither a backup nor a new database may be left behind, even where the damage comes after
    // good rows. The progress display must also have been closed on the way out.
    EXPECT_EQ(Get("TAGNAME.BAK"), nullptr);
    EXPECT_EQ(Get("TAGNAME.NEW"), nullptr);
    EXPECT_EQ(fs.open_files(), 0);
    EXPECT_FALSE(ui.progress_open);
  }
}

TEST(HostilePathTest, ProjectDirectoryAtAndPastItsLimit) {
  // Each command asks room for the longest name it joins to the directory: TAGNAME.CSV, or for a
  // workbook TAGNAME.XLSX, one byte longer, so that the first directory refused for a workbook is
  // one that TAGNAME.CSV fits.
  const std::string row_a = Row("A");
  const std::string database = DatabaseBytes(27, {MakeTag(TagType::kMemoryDiscrete, "A")});
  std::string workbook;
  {
    // The workbook is made by a real export, so it is valid and the directories that fit can be
    // expected to import and check without failing.
    ProjectFixture p;
    p.Set(kDatabaseFileName, database);
    Workspace ws = p.workspace();
    ASSERT_EQ(ExportCommand(ws, {CsvEncoding::kGbk, Format::kWorkbook}), Outcome::kDone);
    workbook = *p.Get(kWorkbookFileName);
  }
  const std::string too_long = "error: " + S("应用程序目录路径过长!"_gbk);
  // The bytes are held by reference, so row_a and workbook must outlive this table, and workbook
  // must be filled before the loops below read it.
  const struct {
    std::string_view name;
    Format export_format;
    Format import_format;
    const std::string& bytes;
  } files[] = {
      {kCsvFileName, Format::kCsv, Format::kCsv, row_a},
      {kWorkbookFileName, Format::kWorkbook, Format::kWorkbook, workbook},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(std::string(file.name));
    // The directory, one separator and the file name together come to exactly kMaxPathBytes at
    // this length. The name of the workbook is a byte longer than that of the CSV file, so its
    // limit is a byte lower.
    const std::size_t longest = kMaxPathBytes - 1 - file.name.size();
    // Lengths count the leading "/" and GBK bytes, not characters. "/" with longest - 3 letters
    // and one two-byte character is exactly longest and fits; one more letter makes it too long.
    // The directory ending in a separator is longest + 1 bytes as written, yet fits because the
    // separator is dropped before joining.
    const struct {
      std::string directory;
      bool fits;
    } cases[] = {
        {"/" + std::string(longest - 1, 'd'), true},
        {"/" + std::string(longest, 'd'), false},
        {"/" + std::string(longest - 1, 'd') + "/", true},  // the separator is not doubled
        {"/" + std::string(longest - 3, 'd') + S("工"_gbk), true},
        {"/" + std::string(longest - 2, 'd') + S("工"_gbk), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.directory.size()) + " bytes");
      const struct {
        const char* name;
        std::function<Outcome(Workspace&)> run;
      } commands[] = {
          {"export",
           [&](Workspace& ws) {
             return ExportCommand(ws, {CsvEncoding::kGbk, file.export_format});
           }},
          {"import", [&](Workspace& ws) { return ImportCommand(ws, {file.import_format}); }},
          {"check",
           [&](Workspace& ws) {
             CheckResult result;
             return CheckCommand(ws, result, file.import_format);
           }},
      };
      for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // A new file system for each command keeps the files written by one from affecting the
        // next.
        MemoryFileSystem fs;
        fs.AddDirectory("/");
        fs.AddDirectory(c.directory);
        const std::string dir(WithoutTrailingSeparator(fs.path_style(), c.directory));
        fs.AddDirectory(dir);
        const std::string path = JoinPath(fs.path_style(), dir, file.name);
        fs.SetFile(path, file.bytes);
        fs.SetFile(JoinPath(fs.path_style(), dir, kDatabaseFileName), database);
        RecordingUi ui;
        // The workspace gets the directory as spelled in the case, while the files were stored
        // under the form without a trailing separator. The commands find them only if they strip
        // it themselves.
        Workspace ws{fs, ui, "/", c.directory};
        const Outcome outcome = command.run(ws);
        // A directory that fits need only not fail, since a command may still warn about the
        // content. One that is too long must give this single message, before any other, and leave
        // the file as it was.
        if (c.fits) {
          EXPECT_NE(outcome, Outcome::kFailed) << Joined(ui.messages);
        } else {
          EXPECT_EQ(outcome, Outcome::kFailed);
          EXPECT_EQ(ui.messages, std::vector<std::string>{too_long});
          EXPECT_EQ(*fs.FileBytes(path), file.bytes);
        }
      }
      if (file.name != kCsvFileName) continue;
      // The directory dialog asks room for TAGNAME.CSV.
      MemoryFileSystem fs;
      // No database is put here, so for a directory that fits the answer is kNoDatabase: the
      // length was accepted and the next check was reached.
      fs.AddDirectory(std::string(WithoutTrailingSeparator(fs.path_style(), c.directory)));
      EXPECT_EQ(CheckProjectDirectory(fs, c.directory).check,
                c.fits ? DirectoryCheck::kNoDatabase : DirectoryCheck::kTooLong);
    }
  }
}

TEST(HostilePathTest, ConfigFileAtAndPastItsLimit) {
  // The same sum as for the project directory, with the name of the configuration file: at this
  // length the joined path is kMaxPathBytes long, and one more byte is too many.
  const std::size_t longest = kMaxPathBytes - 1 - kConfigFileName.size();
  for (const std::size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::string startup = "/" + std::string(length - 1, 's');
    MemoryFileSystem fs;
    fs.AddDirectory(startup);
    if (length == longest) {
      SaveConfig(fs, startup, "/p");
      EXPECT_EQ(ReadConfig(fs, startup), "/p");
    } else {
      // A start-up directory too long to hold TAVORIN.CFG: a bad path, and nothing written.
      try {
        // A try block is used because the cause of the error is checked as well as its type; the
        // line after the call is reached only if nothing was thrown.
        ReadConfig(fs, startup);
        ADD_FAILURE() << "no error";
      } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileCause::kBadPath);
      }
      EXPECT_THROW(LoadConfig(fs, startup), FileError);
      EXPECT_FALSE(fs.Exists(startup + "/" + std::string(kConfigFileName)));
    }
  }
  // A saved directory longer than the path field is cut there, never inside a character.
  MemoryFileSystem fs;
  fs.AddDirectory("/s");
  // The path is 2 + 150 * 2 = 302 bytes. Cut to 254 it keeps "/d" and 126 whole characters; a cut
  // at 255 would have kept half of the 127th. The file itself has its fixed size although the path
  // was shortened.
  std::string directory = "/d";
  for (int i = 0; i < 150; ++i) directory += "工"_gbk;
  SaveConfig(fs, "/s", directory);
  EXPECT_EQ(ReadConfig(fs, "/s"), directory.substr(0, 254));
  EXPECT_EQ(fs.FileBytes("/s/TAVORIN.CFG")->size(), kConfigFileSize);
}

}  // namespace
}  // namespace tavorin
