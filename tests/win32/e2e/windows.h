// What the end-to-end driver does with the windows of another process: find them, read their
// texts and controls, press their buttons and type on the keyboard, and wait for any of it, as a
// person would.
#ifndef TAVORIN_TESTS_WIN32_E2E_WINDOWS_H_
#define TAVORIN_TESTS_WIN32_E2E_WINDOWS_H_

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavorin::e2e {

inline constexpr wchar_t kDialogClass[] = L"#32770";
inline constexpr DWORD kWait = 20000;  // ms for anything a person would wait for

// Polls `condition` every 50 ms, handling this thread's messages, until it holds or `timeout` ms
// have passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeout = kWait);

// The text of a window, up to 2,047 characters.
std::wstring Text(HWND hwnd);
// The whole text of a window, however long.
std::wstring LongText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

// The visible top-level windows of a process.
std::vector<HWND> TopLevelWindows(DWORD pid);

// A dialog (or message box) of the process with that caption, once it is shown.
HWND FindDialog(DWORD pid, const std::wstring& caption);
HWND WaitForDialog(DWORD pid, const std::wstring& caption);
// A dialog of the process for which `which` holds, once it is shown.
HWND FindDialogWhere(DWORD pid, const std::function<bool(HWND dialog)>& which);
HWND WaitForDialogWhere(DWORD pid, const std::function<bool(HWND dialog)>& which);

// The first descendant of `parent` of the class Edit whose text holds `part` ("" for any).
HWND FindEdit(HWND parent, const std::wstring& part);

struct Control {
  int id;
  std::wstring class_name;
  std::wstring text;
};

std::vector<Control> Controls(HWND dialog);
std::wstring ControlText(HWND dialog, int id);
// The message of a message box: the texts of its static controls that hold one.
std::wstring MessageText(HWND box);
// True when the dialog has the button and its text holds `text` ("" for any).
bool HasButton(HWND dialog, int id, const std::wstring& text);

// Presses a button of a dialog the way its keyboard or mouse would: the dialog gets the command.
void Press(HWND dialog, int id);
void SetEditText(HWND dialog, int id, const std::wstring& text);
// Presses the keys in order and releases them in reverse, as a person holds a chord.
void Keys(std::initializer_list<WORD> keys);

// Waits until the window is gone or hidden.
bool WaitGone(HWND hwnd);
// Waits until the window's thread handles messages again, that is, until its command has ended
// (or a modal box of it runs its own loop).
bool WaitIdle(HWND hwnd, DWORD timeout = 60000);

}  // namespace tavorin::e2e

#endif  // TAVORIN_TESTS_WIN32_E2E_WINDOWS_H_
