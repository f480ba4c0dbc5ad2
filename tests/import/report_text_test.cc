// The texts of the reports' lines.
#include "import/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavorin {
namespace {

// Line ends are shown as \r and \n wherever they lie: in the first eight bytes, in a later word,
// in the bytes after the last whole word; texts without them come out as they are.
TEST(ReportTextTest, ShowsLineEnds) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"0123456789abcdef", "0123456789abcdef"},
      {"\r", "\\r"},
      {"a\nb", "a\\nb"},
      {"0123456\n89abcdefg", "0123456\\n89abcdefg"},
      {"01234567\r\n", "01234567\\r\\n"},
      {"0123456789abcdef\r", "0123456789abcdef\\r"},
      {"\n\n\n\n\n\n\n\n\n", "\\n\\n\\n\\n\\n\\n\\n\\n\\n"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendShown(c.text, out);
    EXPECT_EQ(out, "x" + std::string(c.shown)) << c.text;
  }
}

}  // namespace
}  // namespace tavorin
