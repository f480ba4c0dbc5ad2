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
  if (length <= 0 || length == std::numeric_limits<int>::max()) return std::wstring();
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

void HwndSetWideText(HWND hwnd, const std::wstring& text) { ::SetWindowTextW(hwnd, text.c_str()); }

int MsgBox(HWND owner, std::string_view gbk_text, std::string_view gbk_caption, UINT type) {
  return ::MessageBoxW(owner, GbkToWide(gbk_text).c_str(), GbkToWide(gbk_caption).c_str(), type);
}

namespace {

struct ThreadCall {
  const std::function<void()>& call;
  std::exception_ptr error;
};

}  // namespace

void RunOnThreadOf(HWND window, const std::function<void()>& call) {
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
