#include "base/short_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavorin
