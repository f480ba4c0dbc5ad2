// The texts of the reports' lines.
#include "import/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/gbk.h"
#include "support/gbk_text.h"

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

// A line end at each place of texts of every length up to three words, or none: shown as the
// bytes one by one show it.
TEST(ReportTextTest, FindsALineEndAnywhere) {
  for (std::size_t size = 0; size <= 24; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {  // `size`: none
      for (const char end : {'\r', '\n'}) {
        std::string text(size, 'a');
        if (at < size) text[at] = end;
        std::string expected = "x";
        for (const char c : text) {
          expected += c == '\r'   ? std::string("\\r")
                      : c == '\n' ? std::string("\\n")
                                  : std::string(1, c);
        }
        std::string out = "x";
        AppendShown(text, out);
        EXPECT_EQ(out, expected) << size << " " << at;
      }
    }
  }
}

// A changed column's line, its texts with line ends or without.
TEST(ReportTextTest, ChangeLine) {
  struct Case {
    std::string_view old_text;
    std::string_view new_text;
    std::string_view line;
  };
  const Case cases[] = {
      {"1", "2", "\n  H(s)：1 → 2"_gbk},
      {"", "", "\n  H(s)： → "_gbk},
      {"a\rb", "c", "\n  H(s)：a\\rb → c"_gbk},
      {"0123456789", "x\n", "\n  H(s)：0123456789 → x\\n"_gbk},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendChangeLine("H", "(s)", c.old_text, c.new_text, out);
    EXPECT_EQ(out, "x" + S(c.line)) << c.old_text;
  }
}

}  // namespace
}  // namespace tavorin
