#include "base/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <random>
#include <vector>

#include "base/gbk.h"
#include "support/gbk_text.h"

namespace tavorin::win32 {
namespace {

TEST(WideTextTest, SystemTextsConvertThroughCodePage936) {
  EXPECT_EQ(GbkToWide("Brelvantock实用程序：变量数据库转换"_gbk),
            L"Brelvantock实用程序：变量数据库转换");
  EXPECT_EQ(WideToGbk(L"错误信息"), S("错误信息"_gbk));
  EXPECT_EQ(GbkToWide(""), L"");
  EXPECT_EQ(WideToGbk(L""), std::string());
}

TEST(WideTextTest, TextsWithoutAGbkFormAreRefusedOrReplaced) {
  EXPECT_EQ(WideToGbk(L"a\U0001F600"), std::nullopt);
  EXPECT_EQ(WideToGbk(L"\u0100"), std::nullopt);  // a best fit would make it 'A'
  EXPECT_EQ(WideToGbkLossy(L"a\U0001F600b").front(), 'a');
  EXPECT_EQ(GbkToWideStrict("\x81"), std::nullopt);
  EXPECT_EQ(GbkToWide("a\x81").front(), L'a');
}

TEST(WideTextTest, Utf8RoundTrips) {
  EXPECT_EQ(WideToUtf8(L"新工程\U0001F600"), "新工程\U0001F600");
  EXPECT_EQ(Utf8ToWide("新工程\U0001F600"), L"新工程\U0001F600");
}

// Code page 936 of Windows and the program's own GBK table read every double-byte code alike,
// so a text on screen is the text in the file.
TEST(WideTextTest, CodePage936AgreesWithTheProgramsGbkTable) {
  int differences = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view code(bytes, 2);
      const std::optional<std::string> utf8 = GbkToUtf8Strict(code);
      const std::optional<std::wstring> wide = GbkToWideStrict(code);
      if (!utf8 || !wide) continue;  // unassigned on one side
      if (Utf8ToWide(*utf8) != *wide && ++differences <= 10) {
        ADD_FAILURE() << std::hex << lead << trail << " reads differently";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

using Args = std::vector<std::wstring>;

TEST(WideTextTest, CommandLinesSplitAsDocumented) {
  const struct {
    const wchar_t* line;
    Args args;
  } cases[] = {
      {L"", {}},
      {L"prog", {}},
      {L"prog  \t ", {}},
      {L"\"C:\\Program Files\\t.exe\"check \"D:\\新 工程\"", {L"check", L"D:\\新 工程"}},
      {L"\"a b\\\" x", {L"x"}},  // the name ends at its next quote, backslash or not
      {L"p a\\\\b \\\\\"c d\" e\\\"f", {L"a\\\\b", L"\\c d", L"e\"f"}},
      {L"p \"\" x \"a\"\"b\"", {L"", L"x", L"a\"b"}},
      {L"p \"\"\"\" a", {L"\" a"}},  // the fourth quote opens a quoted part again
      {L"p \"open to the end", {L"open to the end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

// Against the system's own splitting, over lines made of the characters that matter.
TEST(WideTextTest, CommandLinesSplitAsCommandLineToArgvW) {
  std::mt19937 random(25);
  const wchar_t alphabet[] = L"\"\"\\\\  \ta";
  for (int round = 0; round < 20000; ++round) {
    // A name in quotes, a plain one, or whatever the random characters make of it.
    std::wstring line = round % 3 == 0 ? L"\"p q\"" : round % 3 == 1 ? L"p" : L"";
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) line += alphabet[random() % (std::size(alphabet) - 1)];
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    const Args expected(argv + 1, argv + count);
    ::LocalFree(argv);
    ASSERT_EQ(SplitCommandLine(line), expected) << line;
  }
}

}  // namespace
}  // namespace tavorin::win32
