#include "base/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "base/count_text.h"
#include "support/gbk_text.h"

namespace tavorin {
namespace {

TEST(GbkTest, LiteralsAreGbkBytes) {
  EXPECT_EQ("错误信息"_gbk, "\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2");
  EXPECT_EQ("I/O离散"_gbk, "I/O\xC0\xEB\xC9\xA2");
  EXPECT_EQ("€"_gbk, "\x80");
  EXPECT_EQ("“TAGNAME.CSV”"_gbk, "\xA1\xB0TAGNAME.CSV\xA1\xB1");
  EXPECT_EQ("："_gbk.size(), 2u);
  // The literal is followed by a NUL, so its data() can be passed where a C string is expected.
  EXPECT_EQ("abc"_gbk.data()[3], '\0');
}

TEST(GbkTest, ConvertsBothWays) {
  const std::string utf8 = "C:\\新工程\\温度€";
  const std::optional<std::string> gbk = Utf8ToGbk(utf8);
  // Stops here on failure, because the lines below dereference the optional.
  ASSERT_TRUE(gbk);
  EXPECT_EQ(*gbk, "C:\\新工程\\温度€"_gbk);
  EXPECT_EQ(GbkToUtf8Strict(*gbk), utf8);
  EXPECT_EQ(GbkToUtf8(*gbk), utf8);
}

TEST(GbkTest, RefusesWhatItCannotConvert) {
  EXPECT_FALSE(Utf8ToGbk("emoji \xF0\x9F\x98\x80"));
  EXPECT_FALSE(Utf8ToGbk("bad \xC3"));
  EXPECT_FALSE(Utf8ToGbk("overlong \xC0\xAF"));
  EXPECT_FALSE(GbkToUtf8Strict("\x81"));      // lone lead byte at the end
  EXPECT_FALSE(GbkToUtf8Strict("\x81\x20"));  // lead byte without a trail byte
  EXPECT_FALSE(GbkToUtf8Strict("\xFF"));
  for (const std::string_view bad : {"\x81", "a\x81\x20", "\xFF", "ok\xA1\x7F"}) {
    EXPECT_FALSE(GbkToUtf8Strict(bad)) << bad;
  }
  EXPECT_TRUE(GbkToUtf8Strict("C:\\新工程\\温度€ \x01"_gbk));
  // The explicit length keeps the bytes after the NUL; built from the pointer alone, the string
  // would end at "a".
  EXPECT_TRUE(GbkToUtf8Strict(std::string("a\0\xB0\xA1", 4)));  // a NUL is a character here
  EXPECT_FALSE(GbkToUtf8Strict(std::string("a\0\xFF", 3)));
  const struct {
    std::string text;
    bool gbk;
    std::size_t length;
  } up_to_nul[] = {
      {"温度"_gbk.data(), true, 4},
      {std::string("\xCE\xC2\0\xFF", 4), true, 2},  // what follows the NUL is not looked at
      {std::string("\xFF\0x", 3), false, 1},        // invalid before it
      {std::string("\xB0\0", 2), false, 1},         // a lead byte whose trail is the NUL
      {"", true, 0},
  };
  for (const auto& c : up_to_nul) {
    // No case expects 99, so a call that leaves the length unset fails, even for the empty text.
    std::size_t length = 99;
    EXPECT_EQ(IsGbkUpToNul(c.text, length), c.gbk) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  // The literal is split because a hex escape takes every hex digit after it: "\xFFb" would be
  // read as one escape.
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");

  std::string out;
  std::size_t replaced = 0;
  // A well-formed character that GBK lacks becomes one '?' for its four bytes; the cut-off \xC3
  // gives the second.
  AppendUtf8AsGbk("x\xF0\x9F\x98\x80y\xC3", out, replaced);
  EXPECT_EQ(out, "x?y?");
  EXPECT_EQ(replaced, 2u);
}

// Every code point below U+10000, and the three-byte sequences that are no character, against
// the encoding table itself.
TEST(GbkTest, EveryCodePointConvertsAsTheTableSays) {
  // Three bytes are enough below U+10000. U+6E29 gives E6 B8 A9: the top 4 bits, then 6 and 6.
  const auto utf8_of = [](char32_t cp) {
    std::string utf8;
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | cp >> 6);
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | cp >> 12);
      utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return utf8;
  };
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form; one is tried among the bad
    // sequences below.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    // Negative means no GBK code, below 0x100 a single byte, otherwise lead and trail together:
    // 0xCEC2 becomes CE C2.
    const int code = gbk_internal::EncodeCodePoint(cp);
    std::string expected;
    if (code >= 0x100) expected += static_cast<char>(code >> 8);
    if (code >= 0) expected += static_cast<char>(code & 0xFF);
    // The neighbours show that exactly the bytes of this character are consumed.
    const std::optional<std::string> gbk = Utf8ToGbk("a" + utf8_of(cp) + "b");
    if (code < 0) {
      ASSERT_FALSE(gbk) << std::hex << static_cast<std::uint32_t>(cp);
    } else {
      ASSERT_EQ(gbk, "a" + expected + "b") << std::hex << static_cast<std::uint32_t>(cp);
    }
  }
  // Malformed input is replaced byte by byte, unlike a valid character without a code. In the last
  // case 0x38 is a plain '8' and survives between two replacements.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"\xE0\x80\x80", "???"},  // overlong
      {"\xED\xA0\x80", "???"},  // a surrogate
      {"\xE4\xB8", "??"},       // cut short
      {"\xE4\x38\xAD", "?8?"},
  };
  for (const auto& [utf8, gbk] : bad) {
    std::string out;
    std::size_t replaced = 0;
    AppendUtf8AsGbk(utf8, out, replaced);
    EXPECT_EQ(out, gbk);
    EXPECT_EQ(replaced, std::count(gbk.begin(), gbk.end(), '?'));
  }
}

TEST(GbkTest, CodePointsToUtf8AtTheEdgesOfEachLength) {
  const std::pair<char32_t, std::string_view> cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, utf8] : cases) {
    // Starts non-empty to show that the text is appended, not overwritten.
    std::string out = "x";
    AppendUtf8(cp, out);
    EXPECT_EQ(out, "x" + std::string(utf8)) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

TEST(GbkTest, EndsWithCharKnowsTrailBytes) {
  // Looking at the last byte alone would take this character for a path separator.
  const std::string kTrail5C = "\xB1\x5C";  // a double-byte character ending in 0x5C
  struct Case {
    std::string text;
    bool ends_with_backslash;
  } cases[] = {
      {"D:\\proj\\", true},
      {"D:\\" + kTrail5C, false},
      {"D:\\" + kTrail5C + "\\", true},
      {"\\", true},
      {"", false},
      {"a\x81\\", false},  // 0x81 0x5C is one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkEndsWithChar(c.text, '\\'), c.ends_with_backslash) << c.text;
  }
}

// The checks of stored texts step over several characters at once; a character at a time, the
// bytes before the first NUL are GBK exactly when they convert. Random texts of every length up
// to a few words, of the bytes that matter: ASCII, NUL, the euro sign, defined and undefined
// two-byte codes, lone lead bytes, and trail bytes that are ASCII.
TEST(GbkTest, StoredTextCheckAgreesWithTheConversion) {
  const std::string pieces[] = {
      "a",    "7",    std::string(1, '\0'), "\x80", "\xB0\xA1", "\xCE\xC2", "\x81\x40", "\xA2\x41",
      "\xFF", "\x81", "\xD7\xFA",           "\x40", " "};
  std::mt19937 random(936);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int count = static_cast<int>(random() % 14);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    const std::size_t nul = std::min(text.find('\0'), text.size());
    std::size_t length = 99;
    const bool gbk = IsGbkUpToNul(text, length);
    ASSERT_EQ(length, nul) << ::testing::PrintToString(text);
    ASSERT_EQ(gbk, GbkToUtf8Strict(text.substr(0, nul)).has_value())
        << ::testing::PrintToString(text);
    // The same as stored: its NUL, then bytes of any kind.
    std::string stored = text + '\0';
    for (int k = 0; k < 8; ++k) stored += pieces[random() % std::size(pieces)];
    const GbkCheck check = CheckGbkUpToNul(stored.data());
    ASSERT_EQ(check.valid, gbk) << ::testing::PrintToString(text);
    ASSERT_EQ(check.length, nul) << ::testing::PrintToString(text);
  }
}

TEST(GbkTest, CutsWithoutSplittingACharacter) {
  const std::string text = std::string("ab") + S("温度"_gbk);  // 2 + 4 bytes
  EXPECT_EQ(GbkCutToBytes(text, 6), text);
  EXPECT_EQ(GbkCutToBytes(text, 5), text.substr(0, 4));
  EXPECT_EQ(GbkCutToBytes(text, 4), text.substr(0, 4));
  EXPECT_EQ(GbkCutToBytes(text, 3), "ab");
  EXPECT_EQ(GbkCutToBytes("a\x81", 2), "a\x81");  // a lone lead byte is one byte
}

// The minimum has no positive counterpart in 64 bits, so simply negating the count would overflow.
// The sign is not counted as a digit: -1234 gives "-1,234".
TEST(CountTextTest, GroupsDigitsInThrees) {
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {65434, "65,434"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(CountText(count), text) << count;
}

}  // namespace
}  // namespace tavorin
