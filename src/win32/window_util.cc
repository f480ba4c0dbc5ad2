/*
 * Gathers the window helpers that the dialogs share: setting text from GBK, message boxes, and
 * running work on a window's own thread. MsgBox, which ErrorBox and FileErrorBox go through,
 * converts the text, breaks its long lines with BreakLinesForBox and shows the box. RunOnThreadOf
 * sends a ThreadCall by message; the target's window procedure must pass that message to
 * HandleRunOnThread, which runs the call and keeps an exception for the sender to rethrow.
 */
#include "win32/window_util.h"

#include <exception>
#include <limits>

#include "base/wide_text.h"
#include "win32/texts.h"

namespace tavorin::win32 {

HINSTANCE ProgramInstance() { return ::GetModuleHandleW(nullptr); }

void HwndSetText(HWND hwnd, std::string_view gbk) {
  ::SetWindowTextW(hwnd, GbkToWide(gbk).c_str());
}

void DialogItemSetText(HWND dialog, int id, std::string_view gbk) {
  ::SetDlgItemTextW(dialog, id, GbkToWide(gbk).c_str());
}

std::wstring HwndGetWideText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  // At the int maximum, length + 1 below would overflow.
  if (length <= 0 || length == std::numeric_limits<int>::max()) return std::wstring();
  // One more than the length, because GetWindowTextW counts the terminating null in its buffer
  // size.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
  // The reported length may exceed what is copied, so the string is cut to the copied count, which
  // also drops the null.
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

void HwndSetWideText(HWND hwnd, const std::wstring& text) { ::SetWindowTextW(hwnd, text.c_str()); }

namespace {

bool BreaksAfter(wchar_t c) {
  return std::wstring_view(L"，；：。、！？）").find(c) != std::wstring_view::npos;
}

// The widest line that a message box shows unbroken, in pixels of the system's dots per inch:
// below the narrowest box text of the systems the program runs on.
constexpr int kBoxLineWidth = 270;

}  // namespace

// Breaks greedily after punctuation and keeps existing line ends. With max_width 6 and one unit
// per character, "abc，def，gh" is 10 wide: the part up to the second mark would be 8, so it is cut
// after the first, giving "abc，" and "def，gh", which is exactly 6.
std::wstring BreakLinesForBox(std::wstring_view text, int max_width,
                              const std::function<int(std::wstring_view)>& width_of) {
  std::wstring out;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(L'\n', begin);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(begin, end - begin);
    while (width_of(line) > max_width) {
      std::size_t cut = 0;  // the length of the first part
      // The last character is left out, so a cut leaves a non-empty rest and each pass shortens
      // the line.
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (!BreaksAfter(line[i])) continue;
        // The first break point is taken even if its part is too wide; later ones must fit.
        if (cut != 0 && width_of(line.substr(0, i + 1)) > max_width) break;
        cut = i + 1;
      }
      // A line with no break point stays whole.
      if (cut == 0) break;
      out += line.substr(0, cut);
      out += L'\n';
      line.remove_prefix(cut);
    }
    out += line;
    if (end == text.size()) break;
    out += L'\n';
    begin = end + 1;
  }
  return out;
}

int MsgBox(HWND owner, std::string_view gbk_text, std::string_view gbk_caption, UINT type) {
  std::wstring text = GbkToWide(gbk_text);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // If any of these steps fails, the box still appears, with its text unbroken.
  if (const HDC dc = ::GetDC(nullptr); dc != nullptr) {
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      if (const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont); font != nullptr) {
        // The old font is kept to be selected back before the new one is deleted, as GDI requires.
        const HGDIOBJ old = ::SelectObject(dc, font);
        // At 96 dots per inch the limit is 270 pixels, at 144 it is 405.
        const int max_width = ::MulDiv(kBoxLineWidth, ::GetDeviceCaps(dc, LOGPIXELSY), 96);
        text = BreakLinesForBox(text, max_width, [&](std::wstring_view run) {
          SIZE size{};
          ::GetTextExtentPoint32W(dc, run.data(), static_cast<int>(run.size()), &size);
          return static_cast<int>(size.cx);
        });
        ::SelectObject(dc, old);
        ::DeleteObject(font);
      }
    }
    ::ReleaseDC(nullptr, dc);
  }
  return ::MessageBoxW(owner, text.c_str(), GbkToWide(gbk_caption).c_str(), type);
}

namespace {

// Stays on the sender's stack; this works because SendMessageW does not return until the message
// is handled.
struct ThreadCall {
  const std::function<void()>& call;
  std::exception_ptr error;
};

}  // namespace

void RunOnThreadOf(HWND window, const std::function<void()>& call) {
  // On the window's own thread, or without a window, the call runs directly and its exceptions
  // propagate as usual.
  if (window == nullptr || ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
    call();
    return;
  }
  ThreadCall sent{call, nullptr};
  ::SendMessageW(window, kRunOnThreadMessage, 0, reinterpret_cast<LPARAM>(&sent));
  if (sent.error) std::rethrow_exception(sent.error);
}

bool HandleRunOnThread(UINT message, LPARAM lparam) {
  if (message != kRunOnThreadMessage) return false;
  auto* sent = reinterpret_cast<ThreadCall*>(lparam);
  // No exception may cross the window system's frames: it goes back to the caller's thread.
  try {
    sent->call();
  } catch (...) {
    sent->error = std::current_exception();
  }
  return true;
}

void SelectAndFocusEdit(HWND edit) {
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  ::SetFocus(edit);
}

void ErrorBox(HWND owner, std::string_view gbk_text) {
  MsgBox(owner, gbk_text, texts::kErrorCaption, MB_ICONEXCLAMATION | MB_OK);
}

void FileErrorBox(HWND owner, std::string_view gbk_message) {
  MsgBox(owner, gbk_message, texts::kAppName, MB_ICONSTOP | MB_OK);
}

}  // namespace tavorin::win32
