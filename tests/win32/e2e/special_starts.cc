// The starts that show no main window: the automation arguments, and a TAVORIN.CFG that cannot be
// opened.
#include <windows.h>

#include <optional>

#include "e2e/driver.h"

namespace tavorin::e2e {

void StartsWithoutWindow(const Paths& paths) {
  BeginScenario(L"special starts");
  for (const wchar_t* argument : {L"/Embedding", L"-Automation"}) {
    const fs::path home = Fresh(paths, L"automation");
    Program program(paths.exe);
    program.Start(home, argument);
    const std::optional<DWORD> code = program.WaitExit();
    Check(code.has_value(), std::wstring(argument) + L" ends without a window");
    Check(!fs::exists(home / L"TAVORIN.CFG"), std::wstring(argument) + L" reads no TAVORIN.CFG");
  }

  // TAVORIN.CFG cannot be opened: here it is a directory.
  const fs::path home = Fresh(paths, L"no-config");
  fs::create_directory(home / L"TAVORIN.CFG");
  Program program(paths.exe);
  program.Start(home);
  ExpectBox(program, nullptr, kProgramCaption, L"建立空文档失败。", IDOK,
            L"TAVORIN.CFG cannot be opened");
  const std::optional<DWORD> code = program.WaitExit();
  Check(code && *code != 0, L"the program then ends");
}

}  // namespace tavorin::e2e
