// Thin free functions over the W functions of user32, taking the program's GBK texts, and RAII
// owners of the window system's handles.
#ifndef TAVORIN_WIN32_WINDOW_UTIL_H_
#define TAVORIN_WIN32_WINDOW_UTIL_H_

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace tavorin::win32 {

HINSTANCE ProgramInstance();

void HwndSetText(HWND hwnd, std::string_view gbk);
void DialogItemSetText(HWND dialog, int id, std::string_view gbk);
// The window's text as the W functions give it.
std::wstring HwndGetWideText(HWND hwnd);
void HwndSetWideText(HWND hwnd, const std::wstring& text);

// A modal message box owned by `owner` (which it disables while it is open); the button pressed.
// Its lines are broken beforehand where the box would otherwise break them anywhere, such as
// inside 修改5,949 (BreakLinesForBox).
int MsgBox(HWND owner, std::string_view gbk_text, std::string_view gbk_caption, UINT type);

// `text` with a line break put into each line that is wider than `max_width` (as `width_of`
// measures a run of it), at the last place before that width where a break keeps every number
// with its label: after full-width punctuation (，；：。、！？）). A line without such a place
// (a file error's path) stays as it is, for the box to break at its spaces. Only line breaks are
// added.
std::wstring BreakLinesForBox(std::wstring_view text, int max_width,
                              const std::function<int(std::wstring_view)>& width_of);

// Runs `call` on the thread of `window`: at once when that is this thread (or `window` is
// nullptr), else through kRunOnThreadMessage sent to the window, which waits until the window's
// thread has run it; an exception that `call` throws is thrown here. A window that takes such
// calls passes the message to HandleRunOnThread. A window that has gone runs nothing.
inline constexpr UINT kRunOnThreadMessage = WM_APP + 0x100;
void RunOnThreadOf(HWND window, const std::function<void()>& call);
// True when `message` was kRunOnThreadMessage, now handled.
bool HandleRunOnThread(UINT message, LPARAM lparam);

// The program's error box (caption 错误信息) and its box of a file error (caption Tavorin, the
// message of the FileError), owned by `owner`.
void ErrorBox(HWND owner, std::string_view gbk_text);
void FileErrorBox(HWND owner, std::string_view gbk_message);

// Selects the whole text of an edit control, scrolls the caret into view and focuses it.
void SelectAndFocusEdit(HWND edit);

// Owns a handle and releases it with `Release`; moves, never copies.
template <typename Handle, auto Release>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  Handle release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr) Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

using UniqueMenu = Unique<HMENU, &::DestroyMenu>;
using UniqueAccel = Unique<HACCEL, &::DestroyAcceleratorTable>;
using UniqueWindow = Unique<HWND, &::DestroyWindow>;

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_WINDOW_UTIL_H_
