// The end-to-end tests of Tavorin.exe: this program starts it, finds its windows, posts menu
// commands, reads message boxes and dialogs and presses their buttons, as a person would.
//
//   tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR [SCENARIO...]
//
// Without SCENARIO names it runs the scenarios of an ordinary desktop; run-e2e.sh names the
// others (small-screen on a desktop of 1024×600, scaled at 150 %). A name that is not a scenario
// ends it with status 2 before anything runs.
// Every check prints one line; the last line is "N passed, N failed". Each scenario starts the
// program in a fresh start-up directory under WORK_DIR; EXAMPLES_DIR holds the example project's
// TAGNAME.CSV and DEVICE.DRV, which the export must write back byte for byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "e2e/driver.h"

namespace tavorin::e2e {
namespace {

// The scenarios by name; without names on the command line, those of the ordinary desktop run.
struct Scenario {
  const wchar_t* name;
  void (*run)(const Paths&);
  bool by_default;
};
constexpr Scenario kScenarios[] = {
    {L"first-start", FirstStartAndMainWindow, true},
    {L"version", VersionResources, true},
    {L"directory-dialog", DirectoryDialog, true},
    {L"export-import", ExportAndImport, true},
    {L"check", CheckAndReport, true},
    {L"merge", MergeImport, true},
    {L"restore", RestoreFromTheDialog, true},
    {L"long-conversions", LongConversions, true},
    {L"second-start", SecondStart, true},
    {L"special-starts", StartsWithoutWindow, true},
    {L"small-screen", ReportOnASmallScreen, false},
    {L"scaled", DialogsAt150Percent, false},
    {L"bench-import", BenchImport, false},
};

int Main(int argc, wchar_t** argv) {
  if (argc < 4) {
    Print(L"usage: tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR [SCENARIO...]");
    return 2;
  }
  for (int i = 4; i < argc; ++i) {
    bool known = false;
    for (const Scenario& s : kScenarios) known |= std::wstring_view(argv[i]) == s.name;
    if (!known) {
      std::wstring names;
      for (const Scenario& s : kScenarios) names += std::wstring(L" ") + s.name;
      Print(L"tavorin-e2e.exe: unknown scenario " + std::wstring(argv[i]) + L"; the scenarios:" +
            names);
      return 2;
    }
  }
  const Paths paths{argv[1], argv[2], argv[3]};
  fs::create_directories(paths.work);
  for (const Scenario& s : kScenarios) {
    bool chosen = argc == 4 && s.by_default;
    for (int i = 4; i < argc; ++i) chosen |= std::wstring_view(argv[i]) == s.name;
    if (chosen) s.run(paths);
  }
  return Summary();
}

}  // namespace
}  // namespace tavorin::e2e

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF, as the script that reads them expects
  try {
    return tavorin::e2e::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stdout, "tavorin-e2e: %s\n0 passed, 1 failed\n", error.what());
    return 1;
  }
}
