// The first start in a fresh start-up directory: the main window, its TAVORIN.CFG, the About box,
// the keyboard, the commands that change nothing, and Exit.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/version.h"
#include "base/gbk.h"
#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {

void FirstStartAndMainWindow(const Paths& paths) {
  BeginScenario(L"first start");
  const fs::path home = Fresh(paths, L"first");
  Program program(paths.exe);
  if (!Check(program.Start(home), L"Tavorin.exe starts")) return;
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"its main window is found by its class")) return;

  CheckEq(Text(main), std::wstring(kTitle), L"title");
  CheckEq(ClassName(main), std::wstring(kClass), L"window class");
  Check(::IsZoomed(main) != FALSE, L"shown maximised");
  const LONG style = ::GetWindowLongW(main, GWL_STYLE);
  Check((style & 0x01CF0000) == 0x01CF0000, L"style holds 0x01CF0000");
  Check(::GetClassLongPtrW(main, GCL_STYLE) == 0x000B, L"class styles 0x000B");
  Check(::GetMenu(main) != nullptr, L"it has a menu bar");
  Shot(paths, L"main-window");

  const std::string config = ReadAll(home / L"TAVORIN.CFG");
  Check(config == ConfigFileBytes("C:\\新工程"_gbk),
        L"TAVORIN.CFG written at the first start, naming C:\\新工程");

  // The default directory does not exist: both conversions and the check say so.
  Menu(main, kExportCommand);
  ExpectBox(program, main, kErrorCaption, L"请先选择应用程序目录!", IDOK,
            L"export without directory");
  Menu(main, kImportCommand);
  ExpectBox(program, main, kErrorCaption, L"请先选择应用程序目录!", IDOK,
            L"import without directory");
  Menu(main, kCheckCommand);
  ExpectBox(program, main, kErrorCaption, L"请先选择应用程序目录!", IDOK,
            L"check without directory");

  Menu(main, kAboutCommand);
  const HWND about = WaitForDialog(program.pid(), L"关于 Tavorin");
  if (Check(about != nullptr, L"the About box opens")) {
    Shot(paths, L"about-box");
    const std::string_view version = TAVORIN_VERSION;
    CheckEq(ControlText(about, kAboutText), std::wstring(L"实用程序 Tavorin V7.12"), L"About text");
    CheckEq(ControlText(about, kAboutVersion),
            L"版本 " + std::wstring(version.begin(), version.end()), L"About version");
    CheckEq(ControlText(about, IDOK), std::wstring(L"确定"), L"About button");
    Press(about, IDOK);
    Check(WaitGone(about), L"the About box closes");
  }

  // The keyboard reaches the menu as a person types: Alt+S is the bar's first command, Ctrl+N
  // an accelerator of the empty document that changes nothing.
  ::SetForegroundWindow(main);
  if (Check(WaitFor([&] { return ::GetForegroundWindow() == main; }, 5000),
            L"the main window is in front")) {
    Keys({VK_MENU, 'S'});
    const HWND by_key = WaitForDialog(program.pid(), kDirectoryCaption);
    if (Check(by_key != nullptr, L"Alt+S opens the directory dialog")) {
      Press(by_key, IDCANCEL);
      WaitGone(by_key);
    }
    WaitFor([&] { return ::GetForegroundWindow() == main; }, 5000);
    Keys({VK_CONTROL, 'N'});
    Keys({VK_CONTROL, 'S'});
    Check(WaitIdle(main), L"Ctrl+N and Ctrl+S: the program handles messages again");
    Check(TopLevelWindows(program.pid()).size() == 1, L"Ctrl+N and Ctrl+S open nothing");
  }

  // The blank entry and the accelerators' commands change nothing.
  for (const int id : {kBlankCommand, kFileNewCommand, kFileOpenCommand, kFileSaveCommand,
                       kEditCutCommand, kNextPaneCommand}) {
    const Call call = Menu(main, id);
    ExpectQuiet(program, call, main, L"command " + std::to_wstring(id));
  }
  CheckEq(Text(main), std::wstring(kTitle), L"title unchanged after the accelerators' commands");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"TAVORIN.CFG unchanged");

  Menu(main, kExitCommand);
  const std::optional<DWORD> code = program.WaitExit();
  Check(code && *code == 0, L"Exit ends the program");
}

}  // namespace tavorin::e2e
