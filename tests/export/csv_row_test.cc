/*
 * Holds the CSV rendering of tag records to exact bytes, line ends and GBK texts included. Most
 * tests take a reset record of one type, set the few fields that matter and compare the whole row
 * with a written-out text. Two seeded random tests instead compare the row code with the values
 * that ValueOf gives for the same columns, so that the CSV and the plain value text cannot drift
 * apart. The number renderers are checked on their own, at the edges of their ranges and against
 * printf.
 */
#include "export/csv_row.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "base/gbk.h"
#include "layout/column_value.h"
#include "support/gbk_text.h"

namespace tavorin {
namespace {

using namespace field;

// Gives a record with the defaults of ResetTagRecord, so a test sets only what it is about. The
// type is written last, so that it stands whatever the reset puts there.
TagRecord Record(TagType type) {
  TagRecord r;
  ResetTagRecord(r);
  r.SetInt(kType, static_cast<std::int32_t>(type));
  return r;
}

std::string Row(const TagRecord& r) {
  std::string line;
  CsvTagRow(r, line);
  return line;
}

TEST(CsvHeaderRowTest, LengthsAndTexts) {
  const std::pair<TagType, std::size_t> lengths[] = {
      {TagType::kMemoryDiscrete, 172}, {TagType::kMemoryInteger, 270}, {TagType::kMemoryReal, 270},
      {TagType::kMemoryMessage, 72},   {TagType::kIoDiscrete, 232},    {TagType::kIoInteger, 365},
      {TagType::kIoReal, 365},         {TagType::kIoMessage, 136},     {TagType::kAlarmWindow, 60},
      {TagType::kHistoryCurve, 185},
  };
  // One string serves all the types, so CsvHeaderRow has to replace what it is given: if it
  // appended, the second length would already be wrong.
  std::string line;
  for (const auto& [type, length] : lengths) {
    CsvHeaderRow(type, line);
    EXPECT_EQ(line.size(), length) << static_cast<int>(type);
    // The last column has a comma after it too, as in every row here, and only then the CR and LF.
    EXPECT_EQ(line.substr(line.size() - 3), ",\r\n");
  }
  CsvHeaderRow(TagType::kAlarmWindow, line);
  EXPECT_EQ(line, "变量名称,变量类型,变量描述,报警组名,起始优先级,终止优先级,\r\n"_gbk);
}

TEST(CsvTagRowTest, AlarmWindowRow) {
  TagRecord r = Record(TagType::kAlarmWindow);
  r.SetText(kName, "A");
  EXPECT_EQ(Row(r), "A,报警窗口,,,0,999,\r\n"_gbk);
  // The length counts GBK bytes, two for each Chinese character: the type name takes 8 of the 21,
  // where UTF-8 would take 12.
  EXPECT_EQ(Row(r).size(), 21u);
}

TEST(CsvTagRowTest, MemoryIntegerAndRealRenderNumbersByType) {
  TagRecord r = Record(TagType::kMemoryInteger);
  r.SetText(kName, "温度"_gbk);
  // Both initial values are set, to different numbers, so that the row shows which of the two
  // fields the type reads.
  r.SetInt(kInitialInteger, -7);
  r.SetReal(kInitialReal, 12.5f);
  r.SetReal(kMinValue, -2.9f);
  r.SetReal(kMaxValue, 99.99f);
  r.SetReal(kRateLimit, 0.5f);
  r.SetInt(kAlarmEnabled, 2);
  r.SetInt(kWebPublish, 2);
  r.SetInt(kRateUnit, 5);
  // The integer type cuts the limits toward zero, -2.9 to -2 and 99.99 to 99, but the rate limit
  // keeps its four decimals. Rate unit 5 gives 秒, where the reset record of the next test gives 分.
  EXPECT_EQ(Row(r),
            "温度,内存整数,,,-7,-2,99,1,不记录,1,否,0,0,0,0,0,0,0,0,0.5000,秒,是,否,,,\r\n"_gbk);
  // Only the type changes. The same bytes now render the initial value from kInitialReal, and the
  // limits with four decimals.
  r.SetInt(kType, 2);
  EXPECT_EQ(Row(r),
            "温度,内存实数,,,12.5000,-2.9000,99.9900,1.0000,不记录,1.0000,否,0,0.0000,0.0000,"
            "0.0000,0.0000,0.0000,0.0000,0.0000,0.5000,秒,是,否,,,\r\n"_gbk);
}

TEST(CsvTagRowTest, IoIntegerFreshFromReset) {
  const TagRecord r = Record(TagType::kIoInteger);
  // Pins the defaults of the reset as well as the rendering: a changed default, such as the 1000
  // or the range of 0 to 100, fails here.
  EXPECT_EQ(Row(r),
            ",I/O整数,,读写,,0,0,100,0,100,1,线性转换,,,STRING,1000,不记录,1,否,0,0,0,0,0,0,0,0,"
            "0.0000,分,是,否,否,,,\r\n"_gbk);
}

TEST(CsvTagRowTest, EnumerationsAndTheirFallbacks) {
  TagRecord r = Record(TagType::kIoDiscrete);
  // Numbers such as 7 for the access mode and -1 for the log mode must still give one of the
  // column's texts, and an initial discrete value of 2 is written as 0.
  r.SetInt(kAccessMode, 7);
  r.SetInt(kLogMode, -1);
  r.SetInt(kInitialDiscrete, 2);
  r.SetInt(kAlarmMode, 1);
  r.SetInt(kNameAsItem, 1);
  r.SetText(kRegisterName, "short");
  r.SetText(kLongRegisterName, "long");
  r.SetInt(kDataType, 3);
  EXPECT_EQ(Row(r),
            ",I/O离散,,只写,,0,,,,short,STRING,1000,定时记录,否,0,关报警,是,否,是,,,\r\n"_gbk);
  // Device kind 7 changes two columns at once: the register comes from the long name, and data
  // type code 3 reads WORD instead of STRING.
  r.SetInt(kDeviceKind, 7);
  EXPECT_EQ(Row(r), ",I/O离散,,只写,,0,,,,long,WORD,1000,定时记录,否,0,关报警,是,否,是,,,\r\n"_gbk);

  struct Case {
    std::int32_t kind;
    std::int32_t code;
    std::string_view text;
  } data_types[] = {{7, 1, "BYTE"},    {-1, 1, "BIT"},   {7, 12, "BOOLEAN"}, {-1, 256, "STRING"},
                    {3, 128, "FLOAT"}, {7, 9, "STRING"}, {-1, 0, "STRING"}};
  // The same code can mean different texts by device kind: 1 is BYTE for kind 7 and BIT for kind
  // -1. The commas on both sides and the default 1000 that follows tie the match to the whole data
  // type column.
  for (const Case& c : data_types) {
    TagRecord m = Record(TagType::kIoMessage);
    m.SetInt(kDeviceKind, c.kind);
    m.SetInt(kDataType, c.code);
    const std::string row = Row(m);
    EXPECT_NE(row.find(std::string(",") + std::string(c.text) + ",1000,"), std::string::npos)
        << row;
  }

  // CurveTag counts from 1. With only the first and the eighth set, six empty columns must stay
  // between them.
  TagRecord h = Record(TagType::kHistoryCurve);
  h.SetInt(kDisplayMode, 3);
  h.SetText(CurveTag(1), "c1");
  h.SetText(CurveTag(8), "c8");
  EXPECT_EQ(Row(h), ",历史曲线,,,平均值,100.0000,0.0000,c1,,,,,,,c8,\r\n"_gbk);
}

TEST(CsvTagRowTest, ConversionModeWithPointList) {
  TagRecord r = Record(TagType::kIoReal);
  // Skips eleven commas and cuts the twelfth column out. This works only while no earlier column
  // holds a quoted comma and the device name after it is empty, since the first double comma ends
  // the cut.
  const auto column12 = [](const std::string& row) {
    std::size_t pos = 0;
    for (int i = 0; i < 11; ++i) pos = row.find(',', pos) + 1;
    return row.substr(pos, row.find(",,", pos) - pos);  // up to the empty device name
  };
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, S("线性转换"_gbk)}, {1, S("开方转换"_gbk)},  {3, S("差值累计"_gbk)},
      {9, S("线性转换"_gbk)}, {4, S("分段线性:"_gbk)},
  };
  for (const auto& [mode, text] : cases) {
    r.SetInt(kConversionMode, mode);
    EXPECT_EQ(column12(Row(r)), text) << mode;
  }
  r.SetText(kPiecewiseText, "0:0;10:100");
  EXPECT_EQ(column12(Row(r)), "分段线性:0:0;10:100"_gbk);
  r.SetText(kPiecewiseText, "0,0;10,100");
  // The quotes go around the whole column, the mode's name included, and not around the point list
  // alone.
  EXPECT_NE(Row(r).find(",\"分段线性:0,0;10,100\","_gbk), std::string::npos);
}

TEST(CsvTagRowTest, TextsThatWouldBreakTheRowAreQuoted) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
      {"lf\n", "\"lf\n\""},
      {"", ""},
  };
  // A comma, a quote, a CR or an LF puts the text in quotes, and quotes inside are doubled; an
  // empty text stays empty, without quotes.
  for (const auto& [text, field] : cases) {
    TagRecord r = Record(TagType::kAlarmWindow);
    r.SetText(kDescription, text);
    EXPECT_EQ(Row(r), S(",报警窗口,"_gbk) + field + ",,0,999,\r\n") << text;
  }
}

TEST(ColumnTextTest, UnquotedTextIsTheTextItself) {
  TagRecord r = Record(TagType::kIoReal);
  r.SetText(kDescription, "a,\"b\"");
  r.SetInt(kConversionMode, kPiecewiseLinear);
  r.SetText(kPiecewiseText, "0,0;1,1");
  const Layout& layout = LayoutOf(TagType::kIoReal);
  const auto value_text = [&](const Column& column, std::string& out) {
    AppendValueText(ValueOf(column, layout, r), out);
  };
  const auto csv_text = [&](const Column& column, std::string& out) {
    AppendCsvColumn(column, layout, r, out);
  };
  const struct {
    std::function<void(const Column&, std::string&)> render;
    std::string description;
    std::string mode;
  } cases[] = {
      {csv_text, "\"a,\"\"b\"\"\"", "\"分段线性:0,0;1,1\""_gbk.data()},
      {value_text, "a,\"b\"", "分段线性:0,0;1,1"_gbk.data()},
  };
  for (const auto& c : cases) {
    std::string description;
    std::string mode;
    // The indexes count from zero: 2 is the description and 11 the conversion mode, the twelfth
    // column of the row.
    c.render(layout.columns[2], description);
    c.render(layout.columns[11], mode);
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(mode, c.mode);
  }
}

// Records that differ in one byte: where SameValue says a column's values are the same, its text
// is the same. This holds the value to what the row renders.
TEST(ColumnTextTest, SameSourceMeansTheSameText) {
  std::mt19937 random(12);
  // Zero fills three places of ten, so texts often end early and a change after their end leaves
  // the value alone.
  const std::uint8_t bytes[] = {0, 0, 0, 1, 7, 'a', ',', 0x80, 0xB0, 0xFF};
  int same = 0;
  int differ = 0;
  for (int type = 0; type < kUserTagTypes; ++type) {
    const Layout& layout = LayoutOf(static_cast<TagType>(type));
    for (int trial = 0; trial < 400; ++trial) {
      TagRecord a;
      for (std::size_t i = 0; i < TagRecord::kSize; ++i) a.data()[i] = bytes[random() % 10];
      a.SetInt(kType, type);
      // Random bytes seldom make a small integer: a 7 needs one byte of 7 and three zeros, 0.1 ×
      // 0.3³ or about 0.3 %. Half the trials therefore set the kind and the mode outright.
      if (random() % 2 == 0) a.SetInt(kDeviceKind, static_cast<std::int32_t>(random() % 9));
      if (random() % 2 == 0) a.SetInt(kConversionMode, static_cast<std::int32_t>(random() % 6));
      TagRecord b = a;
      std::size_t at = random() % TagRecord::kSize;
      // The type must stay the same in both records, because one layout is used to read them, so a
      // hit on its four bytes is moved to the id.
      if (at >= kType.offset && at < kType.offset + 4u) at = kId.offset;
      b.data()[at] = bytes[random() % 10];
      for (const Column& column : layout.columns) {
        std::string text_a;
        std::string text_b;
        AppendCsvColumn(column, layout, a, text_a);
        AppendCsvColumn(column, layout, b, text_b);
        // The promise runs one way: equal values must give equal text, while columns whose values
        // differ are only counted.
        if (SameValue(ValueOf(column, layout, a), ValueOf(column, layout, b))) {
          ++same;
          ASSERT_EQ(text_a, text_b) << "type " << type << ", " << column.header << ", byte " << at;
        } else {
          ++differ;
        }
      }
    }
  }
  EXPECT_GT(differ, 100);  // the changed byte did reach columns
  EXPECT_GT(same, 100);
}

// The row as its values render one by one: each value's text, quoted when it holds a comma, a
// quote, a CR or an LF. The row writer, which copies texts while it looks for their ends, must give
// the same bytes for records of every type and texts of any bytes and length.
TEST(CsvTagRowTest, RowIsTheValuesTexts) {
  std::mt19937 random(25);
  const char bytes[] = {'\0', '\0', 'a', '7', ' ',    ',',    '"',    '\r',
                        '\n', '\t', '-', '.', '\x80', '\xB0', '\xA1', '\xFF'};
  for (int type = 0; type < kUserTagTypes; ++type) {
    const Layout& layout = LayoutOf(static_cast<TagType>(type));
    for (int trial = 0; trial < 300; ++trial) {
      TagRecord r = Record(static_cast<TagType>(type));
      for (const Column& column : layout.columns) {
        // The record has to keep the type whose layout is being walked.
        if (column.conversion == Conversion::kTypeText) continue;
        // These two columns can take their text from a field other than their own. Even trials
        // fill the long register name, to go with the device kind 7 they are given below.
        const Field f = column.conversion == Conversion::kConversionMode ? kPiecewiseText
                        : column.conversion == Conversion::kRegisterName && trial % 2 == 0
                            ? kLongRegisterName
                            : column.field;
        if (f.kind == FieldKind::kText) {
          // Mostly plain texts of any length up to the whole field, now and then other bytes.
          const std::size_t length = random() % (f.width + 1u);
          // Past the drawn length, half the bytes are NUL and the rest 'a' or '7', so the text
          // ends there or soon after, with leftovers behind the NUL. A length equal to the width
          // can leave no NUL at all.
          for (std::size_t i = 0; i < f.width; ++i) {
            const bool plain = random() % 8 != 0;
            r.data()[f.offset + i] = static_cast<std::uint8_t>(
                i < length ? (plain ? 'A' + random() % 26 : bytes[random() % sizeof bytes])
                           : bytes[random() % 4]);
          }
        } else if (f.kind == FieldKind::kFloat32) {
          const float reals[] = {0.0f, -0.0f, 1.5f, -2.25f, 100.0f, 1e9f, -3e38f, 0.00005f};
          r.SetReal(f, reals[random() % 8]);
        } else {
          const std::int32_t integers[] = {0,  1,   2,  7,          10,
                                           99, 100, -1, 2147483647, -2147483647 - 1};
          r.SetInt(f, integers[random() % 10]);
        }
      }
      // Modes 0 to 5 include 4, the one that brings the point list into the row.
      r.SetInt(kConversionMode, static_cast<std::int32_t>(random() % 6));
      r.SetInt(kDeviceKind, trial % 2 == 0 ? 7 : static_cast<std::int32_t>(random() % 9));
      r.SetReal(kInitialReal, 12.5f);
      std::string expected;
      for (const Column& column : layout.columns) {
        std::string text;
        AppendValueText(ValueOf(column, layout, r), text);
        if (text.find_first_of(",\"\r\n") != std::string::npos) {
          std::string quoted = "\"";
          for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
          text = quoted + '"';
        }
        expected += text + ',';
      }
      expected += "\r\n";
      ASSERT_EQ(Row(r), expected) << "type " << type << ", trial " << trial;
      // The leading x must survive: AppendCsvTagRow adds to the string it is given.
      std::string appended = "x";
      AppendCsvTagRow(r, appended);
      ASSERT_EQ(appended, "x" + expected);
    }
  }
}

TEST(CsvTagRowTest, TextWithoutNulStopsAtItsWidth) {
  TagRecord r = Record(TagType::kMemoryMessage);
  // The name takes 36 bytes from offset 8. Filled to the last byte, it must end at its width and
  // not run on into the next field.
  for (int i = 0; i < 36; ++i) r.data()[8 + i] = 'n';  // no NUL inside the name
  r.SetText(kDescription, "d");
  EXPECT_EQ(Row(r), std::string(36, 'n') + S(",内存信息,d,,,是,否,\r\n"_gbk));
}

TEST(RenderingTest, WholeNumbers) {
  // Fractions are cut toward zero, and -0.5 loses its sign. The largest float below 2^63, which is
  // 2^63 - 2^39, is still written in full; from 2^63 on, and for infinities and NaN, the text is
  // 0.
  const std::pair<float, std::string> cases[] = {
      {2.9f, "2"},
      {-2.9f, "-2"},
      {-0.5f, "0"},
      {2147483520.0f, "2147483520"},
      {2147483648.0f, "2147483648"},
      {4294967295.0f, "4294967296"},  // the float nearest to 4294967295
      {3000000000.0f, "3000000000"},
      {-3000000000.0f, "-3000000000"},
      {-2147483648.0f, "-2147483648"},
      {9.2233715e18f, "9223371487098961920"},
      {9.223372e18f, "0"},  // 2^63
      {std::numeric_limits<float>::infinity(), "0"},
      {-std::numeric_limits<float>::infinity(), "0"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    AppendWholeNumber(value, out);
    EXPECT_EQ(out, text) << value;
  }
}

TEST(RenderingTest, FixedFourDecimals) {
  // Four decimals are rounded, not cut: 12.34567 gives 12.3457. Negative zero keeps its sign here,
  // and the largest float is written with all its 39 digits.
  const std::pair<float, std::string> cases[] = {
      {100.0f, "100.0000"},
      {0.1f, "0.1000"},
      {-2.9f, "-2.9000"},
      {99.99f, "99.9900"},
      {0.00004f, "0.0000"},
      {-0.0f, "-0.0000"},
      {12.34567f, "12.3457"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.0000"},
      {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440.0000"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    AppendFixed(value, out);
    EXPECT_EQ(out, text) << value;
  }
}

// The fast path of AppendFixed against printf, over floats of every magnitude and the values
// that lie exactly halfway between two outputs.
TEST(RenderingTest, FixedAgreesWithPrintf) {
  std::vector<float> values = {0.03125f,  -0.03125f, 0.09375f, 1.00005f, 0.00005f,
                               1e-45f,    -1e-45f,   8.99e11f, 9.01e11f, 1099511627776.0f,
                               0.999949f, 0.99995f,  -0.99995f};
  // Steps through the bit patterns from zero up to, but not including, infinity, which gives some
  // 214,000 floats from the subnormals to the largest, each tried with both signs.
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 9973) {
    const float v = std::bit_cast<float>(bits);
    values.push_back(v);
    values.push_back(-v);
  }
  // These are the multiples of 1/32 up to 125, all exact in a float. Odd ones have a fifth and
  // last decimal of 5: 1/32 is 0.03125, halfway between 0.0312 and 0.0313.
  for (int k = 0; k < 4000; ++k) values.push_back(static_cast<float>(k) / 32.0f + 0.03125f);
  for (const float value : values) {
    // The longest text, the negated largest float, takes 45 characters and the NUL.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%0.4f", static_cast<double>(value));
    std::string out;
    AppendFixed(value, out);
    ASSERT_EQ(out, expected) << std::hexfloat << value;
  }
}

TEST(CsvTagRowTest, LongRowIsWrittenWhole) {
  TagRecord r = Record(TagType::kIoReal);
  for (const Field f : {kName, kDescription, kAlarmGroup, kDeviceName, kLongRegisterName,
                        kPiecewiseText, kAlarmExtension1, kAlarmExtension2}) {
    // Each quote is doubled and the text quoted, so a name of 35 characters grows to 72 bytes. One
    // byte of the width is left for the NUL.
    r.SetText(f, std::string(f.width - 1u, '"'));
  }
  // Without this kind and mode, the long register name and the point list would not be in the row.
  r.SetInt(kDeviceKind, 7);
  r.SetInt(kConversionMode, 4);
  for (const Field f :
       {kMinValue, kMaxValue, kMinIoValue, kMaxIoValue, kChangeDeadband, kLogDeadband, kLowLowLimit,
        kLowLimit, kHighLimit, kHighHighLimit, kMinorDeviationLimit, kMajorDeviationLimit,
        kDeviationTarget, kRateLimit, kInitialReal}) {
    r.SetReal(f, -std::numeric_limits<float>::max());
  }
  const std::string row = Row(r);
  EXPECT_GT(row.size(), 1700u);
  EXPECT_EQ(row.substr(row.size() - 5), "\"\",\r\n");  // the last column's closing quote
}

}  // namespace
}  // namespace tavorin
