#include "tagdb/tag_record.h"
#include "support/gbk_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/gbk.h"

namespace tavorin {
namespace {

using namespace field;

TEST(TagRecordTest, ResetGivesTheDefaults) {
  TagRecord r;
  // A filler that is neither zero nor a default value, so that bytes the reset skips can be told
  // from bytes it clears.
  for (std::size_t i = 0; i < TagRecord::kSize; ++i) r.data()[i] = 0xAB;
  ResetTagRecord(r);

  const std::pair<Field, float> reals[] = {
      {kMaxValue, 100},  {kMinValue, 0},       {kMaxIoValue, 100}, {kMinIoValue, 0},
      {kLogDeadband, 1}, {kChangeDeadband, 1}, {kMinPercent, 100}, {kMaxPercent, 0},
      {kInitialReal, 0}, {kHighHighLimit, 0},  {kRateLimit, 0},    {kReserved596, 1},
  };
  for (const auto& [f, value] : reals) EXPECT_EQ(r.Real(f), value) << f.offset;
  const std::pair<Field, std::int32_t> ints[] = {
      {kId, 0},
      {kType, 0},
      {kWebPublish, 1},
      {kSaveOnExit, 0},
      {kDeviceKind, -1},
      {kScanPeriod, 1000},
      {kRateUnit, 1},
      {kEndPriority, 999},
      {kStartPriority, 0},
      {kReserved308, 1},
      {kReserved924, 1000},
      {kDataType, 0},
      {kLowLowEnabled, 0},
      {kDeviationTargetEnabled, 0},
  };
  for (const auto& [f, value] : ints) EXPECT_EQ(r.Int(f), value) << f.offset;
  for (const Field f :
       {kName, kDescription, kInitialMessage, kOnMessage, kDeviceName, kRegisterName,
        kLongRegisterName, kPiecewiseText, CurveTag(8), kAlarmExtension1, kAlarmExtension2}) {
    EXPECT_EQ(r.Text(f), "") << f.offset;
  }
  // The bytes that the reset leaves alone: reserved ranges and the tails of texts.
  for (const int offset : {316, 928, 960, 975, 9, 43, 601}) {
    EXPECT_EQ(r.data()[offset], 0xAB) << offset;
  }
  // These offsets, by contrast, must be written: the filler was there before the reset.
  for (const int offset : {500, 535, 572, 579, 592, 888, 899, 908, 923, 932, 959}) {
    EXPECT_EQ(r.data()[offset], 0) << offset;
  }
}

TEST(TagRecordTest, FieldsAreLittleEndianAtTheirOffsets) {
  TagRecord r;
  // Four different bytes, so a wrong byte order cannot give the same result.
  r.SetInt(kScanPeriod, 0x01020304);
  EXPECT_EQ(r.data()[464], 0x04);
  EXPECT_EQ(r.data()[467], 0x01);
  r.SetReal(kMaxValue, 1.0f);  // 0x3F800000
  EXPECT_EQ(r.data()[291], 0x3F);
  EXPECT_EQ(r.data()[290], 0x80);
  r.SetInt(kDeviceKind, -1);
  EXPECT_EQ(r.Int(kDeviceKind), -1);
}

TEST(TagRecordTest, TextsStayInsideTheirFields) {
  TagRecord r;
  r.SetText(kDescription, "next field");
  // A name without a NUL inside its width ends at the width.
  for (int i = 0; i < 36; ++i) r.data()[8 + i] = 'n';
  EXPECT_EQ(r.Text(kName), std::string(36, 'n'));

  EXPECT_FALSE(r.SetText(kOnMessage, std::string(20, 'x')));
  EXPECT_EQ(r.Text(kOnMessage), std::string(15, 'x'));
  EXPECT_EQ(r.Text(kOffMessage), "");

  // Cut before a double-byte character that would not fit whole.
  const std::string text = std::string(14, 'a') + S("温"_gbk);
  EXPECT_FALSE(r.SetText(kOnMessage, text));
  EXPECT_EQ(r.Text(kOnMessage), std::string(14, 'a'));
  EXPECT_TRUE(r.SetText(kOnMessage, "short"));
  EXPECT_EQ(r.Text(kOnMessage), "short");
}

// RecordName is record.Text(field::kName): for every length of the name, its bytes any of those
// next to a zero byte in a word's arithmetic (1, 0x80, 0xFF), bytes that are not NUL behind its
// NUL, and the field full without one.
TEST(RecordNameTest, IsTheNameField) {
  const Field f = field::kName;
  for (const std::uint8_t filler :
       {std::uint8_t{1}, std::uint8_t{0x41}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
    for (std::size_t length = 0; length <= f.width; ++length) {
      TagRecord record;
      for (std::size_t i = 0; i < TagRecord::kSize; ++i) record.data()[i] = filler;
      if (length < f.width) record.data()[f.offset + length] = 0;
      EXPECT_EQ(RecordName(record), record.Text(f)) << int{filler} << " " << length;
      EXPECT_EQ(RecordName(record).size(), length);
    }
  }
}

}  // namespace
}  // namespace tavorin
