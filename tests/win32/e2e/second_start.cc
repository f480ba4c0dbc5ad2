// A second start of the program: it ends by itself and brings the first one's window to the front,
// also from a minimised window.
#include <windows.h>

#include <optional>

#include "e2e/driver.h"

namespace tavorin::e2e {

// Starts the program twice in the same directory, first while a dialog is open and then while the
// main window is minimised, so both ways of bringing the first instance back are covered.
void SecondStart(const Paths& paths) {
  BeginScenario(L"second start");
  const fs::path home = Fresh(paths, L"second");
  Program first(paths.exe);
  first.Start(home);
  const HWND main = first.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  Menu(main, kSetDirectoryCommand);
  const HWND dialog = WaitForDialog(first.pid(), kDirectoryCaption);
  Check(dialog != nullptr, L"the first instance shows its dialog");
  // Another program's window comes to the front first.
  const HWND other = ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 0, 0,
                                       300, 200, nullptr, nullptr, nullptr, nullptr);
  ::ShowWindow(other, SW_SHOW);
  ::SetForegroundWindow(other);
  // Without this the dialog would still be in front from its opening, and the later check would
  // pass even if the second start did nothing.
  Check(WaitFor([&] { return ::GetForegroundWindow() == other; }, 5000),
        L"another window is in front");
  {
    Program second(paths.exe);
    second.Start(home);
    const std::optional<DWORD> code = second.WaitExit();
    Check(code && *code == 0, L"the second start ends by itself, silently");
  }
  const bool in_front = WaitFor([&] { return ::GetForegroundWindow() == dialog; }, 5000);
  Check(in_front, L"the first instance's open dialog is in front" +
                      (in_front ? L"" : L" (in front: " + Text(::GetForegroundWindow()) + L")"));
  // Above the main window, which it keeps disabled.
  bool above = false;
  // GW_HWNDNEXT steps down the stacking order, so the walk starts just under the dialog and meets
  // the main window only if that lies below it.
  for (HWND below = ::GetWindow(dialog, GW_HWNDNEXT); below != nullptr;
       below = ::GetWindow(below, GW_HWNDNEXT)) {
    above |= below == main;
  }
  Check(above && !::IsWindowEnabled(main), L"the dialog stays above the disabled main window");
  ::DestroyWindow(other);
  int windows = 0;
  ::EnumWindows(
      [](HWND hwnd, LPARAM count) -> BOOL {
        // The search takes in the top-level windows of all processes, hidden ones too, so a main
        // window left by the second start would also be counted.
        if (ClassName(hwnd) == kClass) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  Check(windows == 1, L"one main window only");
  Press(dialog, IDCANCEL);
  WaitGone(dialog);

  ::ShowWindow(main, SW_MINIMIZE);
  Check(WaitFor([&] { return ::IsIconic(main) != FALSE; }, 5000), L"minimised");
  {
    Program second(paths.exe);
    second.Start(home);
    second.WaitExit();
  }
  // Restoring to normal size would not pass: the window has to be maximised and no longer an icon.
  Check(WaitFor([&] { return ::IsZoomed(main) != FALSE && !::IsIconic(main); }, 5000),
        L"a second start brings the minimised window back maximised");
  Menu(main, kExitCommand);
  first.WaitExit();
}

}  // namespace tavorin::e2e
