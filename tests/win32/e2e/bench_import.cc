// Not a test: the import of 65,434 tags by the window and by the console program, both under the
// same wine, timed and printed (run-e2e.sh runs it with TAVORIN_E2E_BENCH=1).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {
namespace {

constexpr int kTags = 65434;
// Odd, so that the median is a measured run and one slow run cannot shift it much.
constexpr int kRuns = 3;

// Seconds from an arbitrary start, so only the difference of two calls means something.
double Now() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Takes a copy because it sorts. The list must not be empty; for {3, 1, 2} the result is element 1
// of the sorted list, 2.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The console program's import, from its start to its end.
double ConsoleImport(const fs::path& cli, const fs::path& project) {
  // Both paths are quoted because the project's name contains a space. The string is not const,
  // since CreateProcessW may write into the command line it gets.
  std::wstring command = L"\"" + cli.wstring() + L"\" import --yes \"" + project.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const double start = Now();
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
    // No real duration is negative, so -1 marks a program that could not be started.
    return -1;
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  const double took = Now() - start;
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return took;
}

}  // namespace

void BenchImport(const Paths& paths) {
  BeginScenario(L"import benchmark");
  const fs::path home = Fresh(paths, L"bench");
  const fs::path project = MakeProject(paths, L"工程 戊");
  WriteAll(project / L"TAGNAME.CSV", ManyTags(paths, kTags));
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  const fs::path cli = paths.exe.parent_path() / L"tavorin-cli.exe";

  std::vector<double> console;
  // These runs end before the window program starts, so the two do not compete for the processor
  // or for the project's files.
  for (int i = 0; i < kRuns; ++i) console.push_back(ConsoleImport(cli, project));

  std::vector<double> window;
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  for (int i = 0; i < kRuns; ++i) {
    const Call import = Menu(main, kImportCommand);
    const HWND question = WaitForDialog(program.pid(), kWarningCaption);
    if (!Check(question != nullptr, L"the question")) return;
    // The clock starts just before Yes is pressed, so the window's time leaves out its start and
    // the wait for the question. The console's time includes its start, as the printed line says.
    const double start = Now();
    Press(question, IDYES);
    // The question is modal, so the menu call ends only after the import; its flag is polled here.
    WaitFor([&] { return *import; }, 600000);
    window.push_back(Now() - start);
  }
  Menu(main, kExitCommand);
  program.WaitExit();

  const double c = Median(console);
  const double w = Median(window);
  Print(L"bench: import of 65,434 tags under wine, median of " + std::to_wstring(kRuns) +
        L": window " + std::to_wstring(w) + L" s, console " + std::to_wstring(c) +
        L" s (its start included), window / console " + std::to_wstring(w / c));
  // Guards against timing an import that did nothing: 12544 + 65434 * 1024 = 67,016,960 bytes.
  Check(ReadAll(project / L"TAGNAME.DB").size() == 12544 + kTags * 1024ull,
        L"the database holds the 65,434 tags");
}

}  // namespace tavorin::e2e
