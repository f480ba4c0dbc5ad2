#include "base/short_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tavorin {
namespace {

// Every length up to beyond the word sizes, and a difference at every place.
TEST(ShortTextTest, ComparesAndCopiesEveryLength) {
  for (std::size_t n = 0; n <= 36; ++n) {
    std::string a;
    for (std::size_t i = 0; i < n; ++i) a += static_cast<char>('A' + i);
    EXPECT_TRUE(SameText(a, std::string(a))) << n;
    EXPECT_FALSE(SameText(a, a + "x")) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = '#';
      EXPECT_FALSE(SameText(a, b)) << n << " " << i;
    }
    // Exactly n bytes written, the bytes around them as they were.
    std::string to(n + 2, '.');
    CopyText(to.data() + 1, a.data(), n);
    EXPECT_EQ(to, "." + a + ".") << n;
  }
  EXPECT_TRUE(StartsWithText("分段线性:1,2", "分段线性:"));
  EXPECT_FALSE(StartsWithText("分段", "分段线性:"));
}

// Keys are the same exactly when the texts are: texts of every length up to the longest that has
// a key, of bytes that include NUL and bytes with the high bit, which differ in one byte or in
// their length only.
TEST(ShortTextTest, KeysAreTheSameForTheSameTextOnly) {
  std::mt19937 random(15);
  const char bytes[] = {'\0', 'a', '\x80', '\xFF'};
  for (int i = 0; i < 20000; ++i) {
    std::string a(random() % (kMaxShortKeyBytes + 1), '\0');
    for (char& c : a) c = bytes[random() % std::size(bytes)];
    std::string b = a;
    switch (random() % 3) {
      case 0:
        if (!b.empty()) b[random() % b.size()] = bytes[random() % std::size(bytes)];
        break;
      case 1:
        if (b.size() < kMaxShortKeyBytes) b += '\0';
        break;
      default:
        if (!b.empty()) b.pop_back();
        break;
    }
    ASSERT_EQ(KeyOfShortText(a) == KeyOfShortText(b), a == b) << ::testing::PrintToString(a);
  }
}

}  // namespace
}  // namespace tavorin
