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

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::size_t i = 0;
  if (i < line.size() && line[i] == L'"') {
    ++i;
    while (i < line.size() && line[i++] != L'"') {
    }
  } else {
    while (i < line.size() && !blank(line[i])) ++i;
  }
  std::vector<std::wstring> args;
  int quotes = 0;               // 1 inside a quoted part, else 0
  std::size_t backslashes = 0;  // the backslashes just before line[i]
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (blank(c) && quotes == 0) {
      while (i < line.size() && blank(line[i])) ++i;
      if (i < line.size()) args.emplace_back();
      backslashes = 0;
      continue;
    }
    if (args.empty()) args.emplace_back();  // the first argument, right after the name
    std::wstring& arg = args.back();
    ++i;
    if (c != L'"') {
      arg += c;
      backslashes = c == L'\\' ? backslashes + 1 : 0;
      continue;
    }
    // A quote: half the backslashes before it stay; an odd one out makes it a literal quote.
    arg.resize(arg.size() - backslashes / 2 - backslashes % 2);
    if (backslashes % 2 == 1) {
      arg += L'"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    // Of the quotes that follow, every third since the part opened is a literal one.
    for (; i < line.size() && line[i] == L'"'; ++i) {
      if (++quotes == 3) {
        arg += L'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  return args;
}

}  // namespace tavorin::win32
