#include "base/wide_text.h"

#include <windows.h>

#include <climits>

namespace tavorin::win32 {
namespace {

constexpr unsigned kUtf8CodePage = CP_UTF8;

// MultiByteToWideChar over a whole text; nullopt when `flags` make it refuse the bytes.
std::optional<std::wstring> ToWide(unsigned code_page, DWORD flags, std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int in_size = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(code_page, flags, text.data(), in_size, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (::MultiByteToWideChar(code_page, flags, text.data(), in_size, wide.data(), size) != size) {
    return std::nullopt;
  }
  return wide;
}

// WideCharToMultiByte over a whole text. With `strict`, a character that the code page cannot
// hold makes it fail instead of being replaced.
std::optional<std::string> FromWide(unsigned code_page, bool strict, std::wstring_view wide) {
  if (wide.empty()) return std::string();
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int in_size = static_cast<int>(wide.size());
  // UTF-8 takes neither flag nor default character; code page 936 takes both.
  const bool utf8 = code_page == kUtf8CodePage;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = utf8 ? nullptr : &used_default;
  const int size = ::WideCharToMultiByte(code_page, flags, wide.data(), in_size, nullptr, 0,
                                         nullptr, used_default_out);
  if (size <= 0 || (strict && used_default)) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(code_page, flags, wide.data(), in_size, text.data(), size, nullptr,
                            nullptr) != size) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::wstring GbkToWide(std::string_view gbk) {
  return ToWide(kGbkCodePage, 0, gbk).value_or(std::wstring());
}

std::optional<std::wstring> GbkToWideStrict(std::string_view gbk) {
  return ToWide(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk);
}

std::optional<std::string> WideToGbk(std::wstring_view wide) {
  return FromWide(kGbkCodePage, true, wide);
}

std::string WideToGbkLossy(std::wstring_view wide) {
  return FromWide(kGbkCodePage, false, wide).value_or(std::string());
}

std::string WideToUtf8(std::wstring_view wide) {
  return FromWide(kUtf8CodePage, false, wide).value_or(std::string());
}

std::wstring Utf8ToWide(std::string_view utf8) {
  return ToWide(kUtf8CodePage, 0, utf8).value_or(std::wstring());
}

}  // namespace tavorin::win32
