#include "tagdb/value_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/gbk.h"
#include "support/gbk_text.h"

namespace tavorin {
namespace {

// Every type's text gives its type; no other text of seven or eight bytes does: each text with
// any one byte changed, cut by a byte, longer by a NUL or a blank, nor the header's word.
TEST(TagTypeFromTextTest, KnowsExactlyTheTypeTexts) {
  for (int t = 0; t < kUserTagTypes; ++t) {
    const auto type = static_cast<TagType>(t);
    const std::string text(TagTypeText(type));
    EXPECT_EQ(TagTypeFromText(text), type) << t;
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (const int delta : {1, 0x80}) {
        std::string changed = text;
        changed[i] = static_cast<char>(changed[i] ^ delta);
        EXPECT_EQ(TagTypeFromText(changed), std::nullopt) << t << " at " << i;
      }
    }
    EXPECT_EQ(TagTypeFromText(text.substr(0, text.size() - 1)), std::nullopt) << t;
    EXPECT_EQ(TagTypeFromText(text.substr(1)), std::nullopt) << t;
    EXPECT_EQ(TagTypeFromText(text + std::string(1, '\0')), std::nullopt) << t;
    EXPECT_EQ(TagTypeFromText(text + " "), std::nullopt) << t;
  }
  for (const std::string& other :
       {S("变量类型"_gbk), std::string(), S("I/O"_gbk), std::string(8, '\0'), std::string(7, ' '),
        S("内存离散内存离散"_gbk)}) {
    EXPECT_EQ(TagTypeFromText(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tavorin
