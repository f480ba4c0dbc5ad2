/*
 * Checks how a parsed row's texts become the fields of a tag record. Most tests go through Fill,
 * which parses a line, takes the type from column 2, resets a record and lets FillRecord write
 * over it; the tests of findings call FillRecord themselves, as Fill drops its result. Expected
 * values cover exact words, fallback codes, numbers, device look-ups and texts that are too long
 * or malformed. The last test feeds random rows to FillRecord with and without a column map and
 * requires equal records, findings and fallbacks.
 */
#include "import/fill_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "layout/column_layout.h"
#include "support/csv_fixture.h"
#include "support/gbk_text.h"
#include "support/project_files.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

using namespace field;

DeviceTable Devices() {
  DeviceTable devices;
  // The order and the duplicates matter: PLC1 is there twice, with kinds 7 and 5, so that a
  // look-up shows which one wins, and the device with an empty name makes an empty device column
  // find kind 7 instead of nothing.
  for (const Device& device : {Device{7, "PLC1"}, {3, "Meter"}, {5, "PLC1"}, {7, ""}}) {
    devices.Add(DeviceRecord(device));
  }
  return devices;
}

// Resets a record, gives it the row's type and fills it from the row.
TagRecord Fill(std::string_view line, const DeviceTable& devices = DeviceTable()) {
  // Column 2 must hold a type's text, since the type decides which layout the other columns are
  // read by. With the default empty device table no device name is found.
  const TextRow row = ParseRow(std::string(line));
  const std::optional<TagType> type = TagTypeFromText(row.Field(2));
  EXPECT_TRUE(type) << line;
  TagRecord r;
  // The reset comes before the fill, so a value that a test reads was either written from the row
  // or is a default that the fill left alone.
  ResetTagRecord(r);
  r.SetInt(kType, static_cast<std::int32_t>(type.value_or(TagType::kMemoryDiscrete)));
  FillRecord(*type, row, devices, r);
  return r;
}

// Each text column holds a different text, so a value taken from a neighbouring column would show.
// The last comma adds an empty sixteenth field behind the fifteen columns.
TEST(FillRecordTest, MemoryDiscrete) {
  const TagRecord r =
      Fill("泵,内存离散,描述,组,1,开,关,按灵敏度记录,是,7,关报警,否,是,扩1,扩2,"_gbk);
  EXPECT_EQ(r.Text(kName), "泵"_gbk);
  EXPECT_EQ(r.Text(kDescription), "描述"_gbk);
  EXPECT_EQ(r.Text(kAlarmGroup), "组"_gbk);
  EXPECT_EQ(r.Int(kInitialDiscrete), 1);
  EXPECT_EQ(r.Text(kOnMessage), "开"_gbk);
  EXPECT_EQ(r.Text(kOffMessage), "关"_gbk);
  EXPECT_EQ(r.Int(kLogMode), 1);
  EXPECT_EQ(r.Int(kAlarmEnabled), 1);
  EXPECT_EQ(r.Int(kAlarmPriority), 7);
  EXPECT_EQ(r.Int(kAlarmMode), 1);
  EXPECT_EQ(r.Int(kWebPublish), 0);
  EXPECT_EQ(r.Int(kSaveOnExit), 1);
  EXPECT_EQ(r.Text(kAlarmExtension1), "扩1"_gbk);
  EXPECT_EQ(r.Text(kAlarmExtension2), "扩2"_gbk);
}

// The words of a column are matched exactly: a leading space or another spelling of the same value
// gives the column's fallback, not an error.
TEST(FillRecordTest, ColumnFallbacks) {
  struct Case {
    std::string_view column5;  // 初始值 of a memory discrete row
    std::int32_t initial;
  } initial[] = {{"1", 1},      {"0", 0}, {"1.0", 0},  {" 1", 0},
                 {"是"_gbk, 0}, {"", 0},  {"\"1\"", 1}};  // a quoted field is unquoted first
  for (const Case& c : initial) {
    // The two empty fields behind the type are columns 3 and 4, which puts the tested text in
    // column 5.
    const TagRecord r = Fill("a,"_gbk.data() + S("内存离散,,,"_gbk) + std::string(c.column5) + ",");
    EXPECT_EQ(r.Int(kInitialDiscrete), c.initial) << c.column5;
  }

  struct Enum {
    std::string_view text;  // 记录数据方式 (column 8) and 警报方式 (column 11)
    std::int32_t code;
  } enums[] = {
      {"不记录"_gbk, 0}, {"按灵敏度记录"_gbk, 1}, {"定时记录"_gbk, 2}, {"", 2}, {" 不记录"_gbk, 2}};
  // Code 2 is both the code of 定时记录 and the fallback, so an empty text and one with a leading
  // space end up there too.
  for (const Enum& c : enums) {
    std::string line = S("a,内存离散,,,,,,"_gbk) + std::string(c.text) + ",";
    EXPECT_EQ(Fill(line).Int(kLogMode), c.code) << GbkToUtf8(c.text);
  }
}

// Columns that a row lacks read as empty texts and are still converted and stored: numbers become
// 0, while the rate unit and the log mode get their fallback code 2.
TEST(FillRecordTest, MemoryNumberWithOnlyTwoColumnsKeepsNoDefault) {
  const TagRecord r = Fill("x,内存整数"_gbk);
  EXPECT_EQ(r.Real(kMaxValue), 0.0f);
  EXPECT_EQ(r.Real(kLogDeadband), 0.0f);
  EXPECT_EQ(r.Real(kChangeDeadband), 0.0f);
  EXPECT_EQ(r.Int(kRateUnit), 2);
  EXPECT_EQ(r.Int(kLogMode), 2);
  EXPECT_EQ(r.Int(kWebPublish), 0);
  EXPECT_EQ(r.Int(kHighEnabled), 0);
}

TEST(FillRecordTest, MemoryRealInitialValueAndLimitFlags) {
  // 25 columns; limits: 低低 -1, 低 0, 高 80, 高高 -0, 小偏差 1e-50, 大偏差 0.0000, 目标值 3,
  // 变化率报警限 5.
  const TagRecord r = Fill(
      "t,内存实数,,,12.7,-2,99.99,0.5,定时记录,2,是,3,-1,0,80,-0,1e-50,0.0000,3,5,时,是,否,,,"_gbk);
  // One column fills two fields: 12.7 is kept as the real value and truncated to 12 for the
  // integer.
  EXPECT_EQ(r.Int(kInitialInteger), 12);
  EXPECT_EQ(r.Real(kInitialReal), 12.7f);
  EXPECT_EQ(r.Real(kMinValue), -2.0f);
  EXPECT_EQ(r.Real(kMaxValue), 99.99f);
  EXPECT_EQ(r.Real(kRateLimit), 5.0f);
  EXPECT_EQ(r.Int(kRateUnit), 0);
  // The limit flags have no columns of their own; each follows from its limit as stored in
  // float32, and is 1 when that is not zero. So -1 and 80 enable their limits, while 0, -0 and
  // 0.0000 do not, and 1e-50 lies below the smallest positive float32, about 1.4e-45.
  EXPECT_EQ(r.Int(kLowLowEnabled), 1);  // negative limits count
  EXPECT_EQ(r.Int(kLowEnabled), 0);
  EXPECT_EQ(r.Int(kHighEnabled), 1);
  EXPECT_EQ(r.Int(kHighHighEnabled), 0);
  EXPECT_EQ(r.Int(kMinorDeviationEnabled), 0);  // 1e-50 is 0.0 in float32
  EXPECT_EQ(r.Int(kMajorDeviationEnabled), 0);
  EXPECT_EQ(r.Int(kDeviationTargetEnabled), 1);
  EXPECT_EQ(r.Int(kWebPublish), 1);

  // Truncation goes towards zero: -3.9 gives -3, not -4. An integer tag keeps the untruncated
  // value in its real field as well.
  const TagRecord m = Fill("t,内存整数,,,-3.9,"_gbk);
  EXPECT_EQ(m.Int(kInitialInteger), -3);
  EXPECT_EQ(m.Real(kInitialReal), -3.9f);
}

// The device's kind decides two things at once: which of the two register fields takes the name,
// and which set of data type codes applies. BYTE is 1 for kind 7 but 2 for kind 3 and for an
// unknown device, and a text outside the set gives 0 for kind 7 and 256 otherwise.
TEST(FillRecordTest, DeviceLookUpChoosesRegisterFieldAndDataTypeSet) {
  const DeviceTable devices = Devices();
  struct Case {
    std::string_view device;
    std::string_view data_type;
    // -1 where no device has exactly this name; case and a trailing space count, so "plc1" and
    // "PLC1 " are not found.
    std::int32_t kind;
    bool long_register;
    std::int32_t code;
  } cases[] = {
      {"PLC1", "BYTE", 7, true, 1},  // the first of two devices of that name wins
      {"PLC1", "BIT", 7, true, 0},           {"PLC1", "STRING", 7, true, 9},
      {"Meter", "BYTE", 3, false, 2},        {"Meter", "STRING", 3, false, 256},
      {"Meter", "BOOLEAN", 3, false, 256},   {"Meter", "float", 3, false, 256},
      {"plc1", "BYTE", -1, false, 2},        {"PLC1 ", "INT", -1, false, 4},
      {"Missing", "LONGBCD", -1, false, 64}, {"", "BOOLEAN", 7, true, 0},
  };
  for (const Case& c : cases) {
    const std::string line = S("io,I/O离散,,,,,,,"_gbk) + std::string(c.device) + ",R1," +
                             std::string(c.data_type) + ",";
    const TagRecord r = Fill(line, devices);
    EXPECT_EQ(r.Int(kDeviceKind), c.kind) << c.device;
    // The name is stored as the row has it, even when no device matches.
    EXPECT_EQ(r.Text(kDeviceName), c.device);
    EXPECT_EQ(r.Text(c.long_register ? kLongRegisterName : kRegisterName), "R1") << c.device;
    // The register name goes to one field only; the other must stay empty.
    EXPECT_EQ(r.Text(c.long_register ? kRegisterName : kLongRegisterName), "") << c.device;
    EXPECT_EQ(r.Int(kDataType), c.code) << c.device << " " << c.data_type;
  }
}

// Without a device table the empty device name finds nothing, so the kind is -1 and the empty data
// type falls back to 256.
TEST(FillRecordTest, IoRowsWithOnlyTwoColumns) {
  for (const std::string_view type : {"I/O离散"_gbk, "I/O整数"_gbk, "I/O信息"_gbk}) {
    const TagRecord r = Fill(std::string("n,") + std::string(type));
    EXPECT_EQ(r.Int(kAccessMode), 2);
    EXPECT_EQ(r.Int(kScanPeriod), 0);
    EXPECT_EQ(r.Int(kWebPublish), 0);
    EXPECT_EQ(r.Int(kNameAsItem), 0);
    EXPECT_EQ(r.Int(kDataType), 256);
    EXPECT_EQ(r.Int(kDeviceKind), -1);
  }
  // An empty device name finds the device whose name is empty: kind 7, data type 0.
  EXPECT_EQ(Fill("n,I/O信息"_gbk, Devices()).Int(kDataType), 0);
  const TagRecord r = Fill("n,I/O实数"_gbk);
  EXPECT_EQ(r.Int(kConversionMode), 0);
  EXPECT_EQ(r.Int(kRateUnit), 2);
  EXPECT_EQ(r.Int(kLogMode), 2);
  EXPECT_EQ(r.Real(kMaxIoValue), 0.0f);
}

// Piecewise conversion is the one mode with text behind its word: the prefix must end in an ASCII
// colon, and what follows is stored as the point list. Without the colon, or with a full-width
// one, the text is no known mode and gives 0.
TEST(FillRecordTest, ConversionModeAndPointList) {
  struct Case {
    std::string_view text;
    std::int32_t mode;
    std::string_view points;
  } cases[] = {
      {"线性转换"_gbk, 0, ""},
      {"开方转换"_gbk, 1, ""},
      {"直接累计"_gbk, 2, ""},
      {"差值累计"_gbk, 3, ""},
      {"分段线性:"_gbk, 4, ""},
      {"分段线性:0:0;10:100"_gbk, 4, "0:0;10:100"},
      {"\"分段线性:0,0;10,100\""_gbk, 4, "0,0;10,100"},
      {"分段线性"_gbk, 0, ""},
      {"分段线性："_gbk, 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string line = S("n,I/O整数,,,,,,,,,,"_gbk) + std::string(c.text) + ",,R,";
    const TagRecord r = Fill(line);
    EXPECT_EQ(r.Int(kConversionMode), c.mode) << GbkToUtf8(c.text);
    EXPECT_EQ(r.Text(kPiecewiseText), c.points) << GbkToUtf8(c.text);
    // The register column comes after the conversion column, so this also shows that the commas in
    // the quoted point list did not shift the columns. No device is known here, hence the short
    // register field.
    EXPECT_EQ(r.Text(kRegisterName), "R");
  }
}

TEST(FillRecordTest, IoMessageAlarmWindowAndHistoryCurve) {
  const TagRecord m = Fill("m,I/O信息,d,只读,g,007,PLC1,DB1,STRING,250,是,是,是,"_gbk, Devices());
  EXPECT_EQ(m.Int(kAccessMode), 1);
  // A message is text, so its leading zeros stay.
  EXPECT_EQ(m.Text(kInitialMessage), "007");
  EXPECT_EQ(m.Text(kLongRegisterName), "DB1");
  EXPECT_EQ(m.Int(kDataType), 9);
  EXPECT_EQ(m.Int(kScanPeriod), 250);
  EXPECT_EQ(m.Int(kNameAsItem), 1);

  const TagRecord a = Fill("w,报警窗口,,,1,"_gbk);
  EXPECT_EQ(a.Int(kStartPriority), 1);
  EXPECT_EQ(a.Int(kEndPriority), 0);  // empty, not the default 999
  EXPECT_EQ(a.Int(kWebPublish), 0);
  EXPECT_EQ(a.Int(kSaveOnExit), 0);

  const TagRecord h = Fill("h,历史曲线,,,最大值/最小值,,,c1,c2,c3"_gbk);
  // 最大值/最小值 is 0 and 平均值 is 1, which is also the fallback when the column is missing.
  EXPECT_EQ(h.Int(kDisplayMode), 0);
  EXPECT_EQ(h.Real(kMinPercent), 0.0f);
  // Curve tags count from 1; the row ends after c3, so the fourth is empty.
  EXPECT_EQ(h.Text(CurveTag(3)), "c3");
  EXPECT_EQ(h.Text(CurveTag(4)), "");
  EXPECT_EQ(h.Int(kWebPublish), 0);
  EXPECT_EQ(Fill("h,历史曲线,,,平均值"_gbk).Int(kDisplayMode), 1);
  EXPECT_EQ(Fill("h,历史曲线"_gbk).Int(kDisplayMode), 1);
}

TEST(FillRecordTest, LongTextsAreCutAtACharacterAndReported) {
  // Keeping one byte of the last character would leave half of it, so the cut goes back to the 34
  // letters before it.
  const std::string name = std::string(34, 'a') + S("温"_gbk);  // 36 bytes
  const TextRow row = ParseRow(name + ",报警窗口,"_gbk.data() + std::string(70, 'd') + ",g,");
  TagRecord r;
  ResetTagRecord(r);
  r.SetInt(kType, 8);
  const FillResult result = FillRecord(TagType::kAlarmWindow, row, DeviceTable(), r);
  EXPECT_EQ(r.Text(kName), std::string(34, 'a'));
  EXPECT_EQ(r.Text(kDescription), std::string(63, 'd'));
  EXPECT_EQ(r.Text(kAlarmGroup), "g");
  // Counts columns, not bytes: the name and the description were cut, the group fits. The header
  // is that of the first such column in the row.
  EXPECT_EQ(result.cut.count, 2);
  EXPECT_EQ(result.cut.first_header, "变量名称"_gbk);
}

TEST(FillRecordTest, TextsNotGbkOrEndedByANulAreStoredAndReported) {
  // The length 12 is given because a string built from the literal alone would end at its NUL.
  // 0xFF cannot begin a GBK character, and 0x20 cannot follow the lead byte 0x81.
  const TextRow row =
      ParseRow("a\xFF," + S("报警窗口,"_gbk) + std::string("de\0sc,g\x81\x20,\r\n", 12));
  TagRecord r;
  ResetTagRecord(r);
  r.SetInt(kType, 8);
  const FillResult result = FillRecord(TagType::kAlarmWindow, row, DeviceTable(), r);
  EXPECT_EQ(r.Text(kName), "a\xFF");
  EXPECT_EQ(r.Text(kDescription), "de");
  EXPECT_EQ(r.Text(kAlarmGroup), "g\x81\x20");
  // The name and the group; their bytes are stored unchanged all the same.
  EXPECT_EQ(result.not_gbk.count, 2);
  EXPECT_EQ(result.not_gbk.first_header, "变量名称"_gbk);
  EXPECT_EQ(result.nul_cut.count, 1);
  EXPECT_EQ(result.nul_cut.first_header, "变量描述"_gbk);
  // A text ended by a NUL counts in nul_cut only, not as one too long for its field.
  EXPECT_EQ(result.cut.count, 0);
}

// A text that fits is checked in whole words as stored, where they lie within the record; the
// last text field lies at its end, where a text of more than 20 bytes is checked apart. Both give
// the same findings, also at the lengths around 20.
TEST(FillRecordTest, TextsAtTheEndOfTheRecordAreCheckedAlike) {
  // Several texts put the critical byte right at the 20-byte mark: a character whose two bytes lie
  // on either side of it, a lone lead byte behind it, a NUL behind it. In the last one "\x80" and
  // "ab" are separate literals because a hex escape would take in the a and the b as digits.
  const std::string texts[] = {
      S("班组甲"_gbk),
      "a\xFF",
      "g\x81",
      std::string("de\0sc", 5),
      std::string(20, 'x'),
      std::string(21, 'x'),
      std::string(19, 'x') + "\x81\x20",
      std::string(20, 'x') + "\xB0",
      std::string(20, 'x') + std::string("\0y", 2),
      std::string(27, 'z'),
      std::string(25, 'z') + S("温"_gbk).substr(0, 1) + "\xFF",
      S("一号锅炉报警组一号锅炉报"_gbk) + "\x80" + "ab",  // 27 bytes
  };
  for (const std::string& text : texts) {
    const auto fill = [&](bool at_end) {
      // The text goes either into column 3 or, twelve commas later, into column 15, the last text
      // column of this type.
      std::string line = S("n,内存离散,"_gbk) + (at_end ? "" : text) + ",,,,,,,,,,,," +
                         (at_end ? text : "") + "\r\n";
      const TextRow row = ParseRow(line);
      TagRecord r;
      ResetTagRecord(r);
      const FillResult result = FillRecord(TagType::kMemoryDiscrete, row, DeviceTable(), r);
      EXPECT_EQ(r.Text(at_end ? kAlarmExtension2 : kDescription), text.substr(0, text.find('\0')));
      return std::pair(result.not_gbk.count, result.nul_cut.count);
    };
    EXPECT_EQ(fill(true), fill(false)) << ::testing::PrintToString(text);
  }
}

// Numbers in the forms that the export writes and around them: signs, points, decimals, digits
// beyond what a short reading takes, and something behind now and then.
std::string RandomNumber(std::mt19937& random) {
  std::string text;
  switch (random() % 8) {
    case 0:
      text = "-";
      break;
    case 1:
      text = std::string(1, " +"[random() % 2]);
      break;
    default:
      break;
  }
  // May be none, which leaves an empty text, a lone sign or a number that starts with its point.
  const std::size_t digits = random() % 12;
  for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
  if (random() % 2 == 0) {
    text += '.';
    // Four decimals in two of three cases, otherwise none to six.
    const std::size_t decimals = random() % 3 == 0 ? random() % 7 : 4;
    for (std::size_t i = 0; i < decimals; ++i) text += static_cast<char>('0' + random() % 10);
  }
  // A comma is harmless here, as the text is added to a row as a field and never parsed as CSV.
  if (random() % 10 == 0) text += std::string_view("e3x ,")[random() % 5];
  return text;
}

// Texts of the bytes that matter to the stored-text checks, of every length around the fields'.
std::string RandomText(std::mt19937& random) {
  // A lone lead byte can join the next piece into a valid character, 0x81 with "a" for example, so
  // whether a text is GBK depends on the order of the pieces and not on each piece alone.
  const std::string pieces[] = {"a",        "Z9",   S("温度"_gbk), S("报警组"_gbk),      "\x80",
                                "\xD7\xFA", "\x81", "\xFF",        std::string(1, '\0'), "\x81\x40",
                                " ",        "PLC1"};
  std::string text;
  // Mostly up to 7 pieces, in one of four cases up to 23, which is enough to overrun the text
  // fields and have them cut.
  const std::size_t count = random() % 4 == 0 ? random() % 24 : random() % 8;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
  return text;
}

// A text for `column`: often one that it takes (a word of its list, a number, a device's name),
// else any other.
std::string RandomField(const Column& column, std::mt19937& random) {
  const ColumnChoices choices = ChoicesOf(column);
  // One quarter each for any text and any number, whatever the column takes; the remaining half
  // goes on to a text that suits the column.
  switch (random() % 4) {
    case 0:
      return RandomText(random);
    case 1:
      return RandomNumber(random);
    default:
      break;
  }
  if (!choices.words.empty()) {
    std::string word(choices.words[random() % choices.words.size()]);
    if (random() % 8 == 0) word += S("点"_gbk);  // a word of the list with more behind it
    // Dropping the last byte splits a word's final Chinese character, giving a near miss that is
    // not valid GBK.
    if (random() % 8 == 0) word = word.substr(0, word.size() - 1);
    if (column.conversion == Conversion::kConversionMode && random() % 3 == 0) {
      word = S("分段线性:"_gbk) + RandomText(random);
    }
    return word;
  }
  if (column.conversion == Conversion::kDeviceName) {
    // PLC1, Meter and the empty name are in the table of Devices; the other two are not found.
    const std::string_view names[] = {"PLC1", "Meter", "", "plc1", "Missing"};
    return std::string(names[random() % std::size(names)]);
  }
  return column.conversion == Conversion::kText || column.conversion == Conversion::kRegisterName
             ? RandomText(random)
             : RandomNumber(random);
}

// A row is filled by code made for its layout, with fast paths for the common texts; through a
// map that keeps every column in its place, it is filled column by column in the general way. Both
// give the same record, the same findings about its texts and the same fallbacks in the same
// order, for random rows of every type, some of them shorter or longer than their layout.
TEST(FillRecordTest, RowsFillAsColumnByColumn) {
  struct Fallbacks : FallbackSink {
    // Kept in the order of the calls, so comparing two of these lists compares the order as well.
    std::vector<std::tuple<FallbackKind, std::string_view, std::string>> taken;
    void Take(FallbackKind kind, const Column& column, std::string_view text) override {
      taken.emplace_back(kind, column.header, std::string(text));
    }
  };
  const auto same = [](const TextColumns& a, const TextColumns& b) {
    return a.count == b.count && a.first_header == b.first_header;
  };
  const DeviceTable devices = Devices();
  // The fixed seed gives the same rows in each run, so a failure can be repeated.
  std::mt19937 random(25);
  for (int t = 0; t < kUserTagTypes; ++t) {
    const auto type = static_cast<TagType>(t);
    const std::span<const Column> columns = LayoutOf(type).columns;
    ColumnMap in_place;
    // Fields count from 1 and columns from 0: column 0 is read from field 1.
    for (std::size_t i = 0; i < columns.size(); ++i) in_place.fields[i] = static_cast<int>(i) + 1;
    for (int i = 0; i < 3000; ++i) {
      TextRow row;
      row.Start(1);
      // One row in ten has any length from no fields to two more than the columns; the others have
      // all columns, half of them with one extra field.
      const std::size_t fields =
          random() % 10 == 0 ? random() % (columns.size() + 3) : columns.size() + random() % 2;
      for (std::size_t f = 0; f < fields; ++f) {
        // Column 2 may get any text too, as FillRecord is given the type as an argument.
        row.AddField(f < columns.size() ? RandomField(columns[f], random) : RandomText(random));
      }
      TagRecord whole;
      ResetTagRecord(whole);
      whole.SetInt(kType, t);
      // Copied after the reset and the type, so that both fills start from the same bytes and any
      // difference comes from the filling.
      TagRecord by_column = whole;
      Fallbacks whole_fallbacks;
      Fallbacks by_column_fallbacks;
      const FillResult a = FillRecord(type, row, devices, whole, &whole_fallbacks);
      const FillResult b =
          FillRecord(type, row, devices, by_column, &by_column_fallbacks, &in_place);
      std::string fields_text;
      for (int f = 1; f <= row.field_count(); ++f) fields_text += std::string(row.Field(f)) + "|";
      // Compares every byte of the records, so bytes left behind a short text and fields that the
      // layout does not name must agree too.
      ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(whole.data()), TagRecord::kSize),
                std::string_view(reinterpret_cast<const char*>(by_column.data()), TagRecord::kSize))
          << t << " " << ::testing::PrintToString(fields_text);
      ASSERT_TRUE(same(a.cut, b.cut) && same(a.not_gbk, b.not_gbk) && same(a.nul_cut, b.nul_cut))
          << t << " " << ::testing::PrintToString(fields_text);
      ASSERT_EQ(whole_fallbacks.taken, by_column_fallbacks.taken)
          << t << " " << ::testing::PrintToString(fields_text);
    }
  }
}

}  // namespace
}  // namespace tavorin
