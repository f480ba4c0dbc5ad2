/*
 * Checks how the numbered places of a pattern take their arguments, and that a place without an
 * argument stays as it is written.
 */
#include "base/message.h"

#include <gtest/gtest.h>

#include <string>

#include "base/gbk.h"
#include "support/gbk_text.h"

namespace tavorin {
namespace {

TEST(MessageTest, ArgumentsStandForTheirNumbers) {
  struct Case {
    std::string_view pattern;
    std::string expected;
  };
  const std::string place = S("第12行"_gbk);
  const Case cases[] = {
      {"%1过长（超过%2字节），未导入。"_gbk, S("第12行过长（超过65,536字节），未导入。"_gbk)},
      {"%2 before %1", "65,536 before " + place},
      {"%1%1", place + place},
      {"no argument: %3 %0 %a 100%", "no argument: %3 %0 %a 100%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Message(c.pattern, {place, std::size_t{65536}}), c.expected) << c.pattern;
  }
}

TEST(MessageTest, CountsAreGroupedAndTextsStandAsTheyAre) {
  // The text argument is itself "%1" and comes out unchanged: what has been put in is not searched
  // for places again.
  EXPECT_EQ(Message("%1|%2|%3", {-1234567, std::int64_t{0}, std::string_view("%1")}),
            "-1,234,567|0|%1");
  std::string out = "x";
  AppendMessage(out, "[%1]", {"y"});
  EXPECT_EQ(out, "x[y]");
}

}  // namespace
}  // namespace tavorin
