// The texts of the Windows side: every conversion between the program's GBK texts (code page
// 936, whatever code page the Windows it runs on uses) or UTF-8 and the UTF-16 of the W
// functions happens here.
#ifndef TAVORIN_BASE_WIDE_TEXT_H_
#define TAVORIN_BASE_WIDE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::win32 {

// The code page of every text of the system.
inline constexpr unsigned kGbkCodePage = 936;

// GBK to UTF-16 for display: a byte sequence that is not GBK becomes U+FFFD.
std::wstring GbkToWide(std::string_view gbk);

// GBK to UTF-16; nullopt when the bytes are not GBK. For paths, which must be exact.
std::optional<std::wstring> GbkToWideStrict(std::string_view gbk);

// UTF-16 to GBK; nullopt when a character has no GBK form (no best-fit replacement is taken).
std::optional<std::string> WideToGbk(std::wstring_view wide);

// UTF-16 to GBK for display: a character without a GBK form becomes '?'.
std::string WideToGbkLossy(std::wstring_view wide);

// UTF-16 to UTF-8 and back (the console and its arguments); invalid units become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);

// The arguments of a command line (GetCommandLineW) after the program's name, split by the rules
// of CommandLineToArgvW: the name ends at the next quote when it starts with one, else at the
// first blank; blanks (space, tab) outside quotes part the arguments; 2n backslashes before a
// quote become n and the quote opens or closes a quoted part, 2n+1 become n and a literal quote;
// other backslashes stand as they are; a third quote in a row within quotes is a literal one.
// CommandLineToArgvW itself would load shell32.dll, whose start under wine costs more than the
// conversion of a small file.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace tavorin::win32

#endif  // TAVORIN_BASE_WIDE_TEXT_H_
