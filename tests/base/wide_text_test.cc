#include "base/wide_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavorin::win32
