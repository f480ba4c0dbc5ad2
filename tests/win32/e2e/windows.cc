/*
 * Drives another process's windows from outside, by enumerating them and exchanging window
 * messages. Dialog searches narrow the process's visible top-level windows by class and then by a
 * caller's predicate, and the waiting forms repeat that search inside one polling loop. Texts are
 * read with a 5 s limit per message, so a hung program yields a marker text and does not block the
 * caller. Button presses are only posted, so a caller has to wait for their effect before relying
 * on it.
 */
#include "e2e/windows.h"

namespace tavorin::e2e {

bool WaitFor(const std::function<bool()>& condition, DWORD timeout) {
  const ULONGLONG end = ::GetTickCount64() + timeout;
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    // Tested before the deadline, so a timeout of 0 still gives one try and a change during the
    // last sleep is still seen.
    if (condition()) return true;
    if (::GetTickCount64() >= end) return false;
    ::Sleep(50);
  }
}

// Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
// process.
std::wstring Text(HWND hwnd) {
  wchar_t buffer[2048] = {};
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                             SMTO_ABORTIFHUNG, 5000, &ignored)) {
    return L"<no answer>";
  }
  buffer[std::size(buffer) - 1] = L'\0';
  return buffer;
}

std::wstring LongText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return L"<no answer>";
  }
  // WM_GETTEXT counts the terminator in the buffer size but not in its result: a length of 5 needs
  // 6 characters, and the resize to got drops the extra one.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  ::SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got);
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256] = {};
  ::GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return buffer;
}

std::vector<HWND> TopLevelWindows(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid && ::IsWindowVisible(hwnd)) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDialogWhere(DWORD pid, const std::function<bool(HWND dialog)>& which) {
  for (HWND hwnd : TopLevelWindows(pid)) {
    // The class is compared first, so the predicate, which may send messages, runs on dialogs
    // only.
    if (ClassName(hwnd) == kDialogClass && which(hwnd)) return hwnd;
  }
  return nullptr;
}

HWND WaitForDialogWhere(DWORD pid, const std::function<bool(HWND dialog)>& which) {
  HWND found = nullptr;
  // Each failed poll stores nullptr again, so a timeout returns nullptr.
  WaitFor([&] { return (found = FindDialogWhere(pid, which)) != nullptr; });
  return found;
}

HWND FindEdit(HWND parent, const std::wstring& part) {
  struct Search {
    std::wstring part;
    HWND found = nullptr;
  } search{part};
  ::EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        // The enumeration runs on after a match, but the null test comes first, so later windows
        // are not asked for their text and the first match stays.
        if (s->found == nullptr && _wcsicmp(ClassName(hwnd).c_str(), L"Edit") == 0 &&
            Text(hwnd).find(s->part) != std::wstring::npos) {
          s->found = hwnd;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDialog(DWORD pid, const std::wstring& caption) {
  return FindDialogWhere(pid, [&](HWND dialog) { return Text(dialog) == caption; });
}

HWND WaitForDialog(DWORD pid, const std::wstring& caption) {
  return WaitForDialogWhere(pid, [&](HWND dialog) { return Text(dialog) == caption; });
}

std::vector<Control> Controls(HWND dialog) {
  std::vector<Control> controls;
  ::EnumChildWindows(
      dialog,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        reinterpret_cast<std::vector<Control>*>(lparam)->push_back(
            {::GetDlgCtrlID(hwnd), ClassName(hwnd), Text(hwnd)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

std::wstring ControlText(HWND dialog, int id) {
  const HWND control = ::GetDlgItem(dialog, id);
  return control != nullptr ? Text(control) : L"<no control " + std::to_wstring(id) + L">";
}

std::wstring MessageText(HWND box) {
  std::wstring text;
  for (const Control& control : Controls(box)) {
    // Statics without text are skipped, so texts "A", "" and "B" give "A|B".
    if (_wcsicmp(control.class_name.c_str(), L"Static") == 0 && !control.text.empty()) {
      if (!text.empty()) text += L"|";
      text += control.text;
    }
  }
  return text;
}

bool HasButton(HWND dialog, int id, const std::wstring& text) {
  const HWND button = ::GetDlgItem(dialog, id);
  if (button == nullptr) return false;
  // A message box's button texts may carry the keyboard marker of the system's language.
  const std::wstring got = Text(button);
  return text.empty() || got.find(text) != std::wstring::npos;
}

// Posted, not sent: a command that opens a modal box would otherwise hold the caller until that
// box closes.
void Press(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Sent, so the new text is in place on return and a following Press acts on it. There is no time
// limit here.
void SetEditText(HWND dialog, int id, const std::wstring& text) {
  ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The system delivers these to whatever window has the keyboard focus, so the target must be in
// front. Control and S become Control down, S down, S up, Control up, all inserted in one call so
// that no other input falls between them.
void Keys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  for (auto key = keys.end(); key != keys.begin();) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *--key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool WaitGone(HWND hwnd) {
  return WaitFor([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
}

bool WaitIdle(HWND hwnd, DWORD timeout) {
  DWORD_PTR ignored = 0;
  // WM_NULL has no effect of its own and is answered only once the thread handles messages.
  // SMTO_NORMAL waits out the whole timeout even if the system counts the window as hung, as it
  // may during a long command.
  return ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &ignored) != 0;
}

}  // namespace tavorin::e2e
