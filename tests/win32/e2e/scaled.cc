// The dialogs at 150 %.
#include <windows.h>

#include "e2e/driver.h"

namespace tavorin::e2e {
// At 150 % (LogPixels 144): the dialogs as a person sees them.
void DialogsAt150Percent(const Paths& paths) {
  BeginScenario(L"150 %");
  const fs::path home = Fresh(paths, L"scaled");
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  Menu(main, kSetDirectoryCommand);
  const HWND dialog = WaitForDialog(program.pid(), kDirectoryCaption);
  if (Check(dialog != nullptr, L"the directory dialog opens")) {
    Shot(paths, L"directory-dialog-150");
    Press(dialog, IDCANCEL);
    WaitGone(dialog);
  }
  Menu(main, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
