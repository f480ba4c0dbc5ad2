/*
 * Checks which tags a filter lets through: first the name pattern alone, from a table of pattern,
 * text and expected answer, then TagFilter with its criteria set singly and together. Patterns and
 * names are GBK bytes, so characters may be one or two bytes long.
 */
#include "export/tag_filter.h"

#include <gtest/gtest.h>

#include "base/gbk.h"
#include "support/gbk_text.h"
#include "support/project_files.h"

namespace tavorin {
namespace {

// A pattern has to cover the whole text, and case counts. `*` also takes an empty run, while `?`
// needs exactly one character, so T?1 rejects T1.
TEST(TagFilterTest, NamePatternsMatchCharacterByCharacter) {
  struct Case {
    std::string pattern;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", S("温度"_gbk), true},
      {S("温?"_gbk), S("温度"_gbk), true},  // ? takes the double-byte character whole
      {"???", S("温度"_gbk), false},
      {"??", S("温度"_gbk), true},
      {S("?度"_gbk), S("温度"_gbk), true},
      {S("*度"_gbk), S("反应釜温度"_gbk), true},
      {S("反*釜*"_gbk), S("反应釜温度"_gbk), true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*x", "abc", false},
      {"T?1", "TA1", true},
      {"T?1", "T1", false},
      // A double-byte character whose second byte is an ASCII letter is one character, never
      // that letter: 丂 is 81 40, and "?@" does not match it.
      {"?@", "\x81\x40", false},
      {"?", "\x81\x40", true},
      {"AB", "ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesNamePattern(c.pattern, c.text), c.matches)
        << GbkToUtf8(c.pattern) << " / " << GbkToUtf8(c.text);
  }
}

TEST(TagFilterTest, TypeDeviceAndNameCombine) {
  TagRecord io = MakeTag(TagType::kIoReal, S("进水流量"_gbk));
  io.SetText(field::kDeviceName, "PLC1");
  TagRecord memory = MakeTag(TagType::kMemoryReal, S("进水设定"_gbk));
  memory.SetText(field::kDeviceName, "PLC1");  // bytes that a memory tag does not use
  // Both records carry PLC1, so only their types differ: a device criterion never matches a memory
  // tag.
  const TagFilter device{.type = {}, .device = "PLC1", .name = {}};
  EXPECT_TRUE(device.Matches(io));
  EXPECT_FALSE(device.Matches(memory));
  const TagFilter type{.type = TagType::kMemoryReal, .device = {}, .name = {}};
  EXPECT_FALSE(type.Matches(io));
  EXPECT_TRUE(type.Matches(memory));
  const TagFilter all{.type = TagType::kIoReal, .device = "PLC1", .name = S("进水*"_gbk)};
  EXPECT_TRUE(all.Matches(io));
  // Only the name differs from the filter above, so one failed criterion is enough to reject the
  // tag.
  const TagFilter other_name{.type = TagType::kIoReal, .device = "PLC1", .name = S("出水*"_gbk)};
  EXPECT_FALSE(other_name.Matches(io));
  EXPECT_TRUE(TagFilter{}.empty());
}

}  // namespace
}  // namespace tavorin
