// The end-to-end tests of Tavorin.exe: this program starts it, finds its windows, posts menu
// commands, reads message boxes and dialogs and presses their buttons, as a person would.
//
//   tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR [SCENARIO...]
//
// Every check prints one line; the last line is "N passed, N failed". Each scenario starts the
// program in a fresh start-up directory under WORK_DIR; EXAMPLES_DIR holds the example project's
// TAGNAME.CSV and DEVICE.DRV, which the export must write back byte for byte. Without SCENARIO
// every scenario runs, otherwise the ones named (see kScenarios).
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/driver.h"

namespace tavorin::e2e {
namespace {

// The scenarios by name, in the order they run.
constexpr struct {
  const wchar_t* name;
  void (*run)(const Paths&);
} kScenarios[] = {
    {L"first-start", FirstStartAndMainWindow},
    {L"version", VersionResources},
    {L"directory-dialog", DirectoryDialog},
    {L"export-import", ExportAndImport},
    {L"second-start", SecondStart},
    {L"special-starts", StartsWithoutWindow},
};

int Main(int argc, wchar_t** argv) {
  if (argc < 4) {
    Print(L"usage: tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR [SCENARIO...]");
    return 2;
  }
  const Paths paths{argv[1], argv[2], argv[3]};
  const std::vector<std::wstring> chosen(argv + 4, argv + argc);
  for (const std::wstring& name : chosen) {
    if (std::none_of(std::begin(kScenarios), std::end(kScenarios),
                     [&](const auto& scenario) { return name == scenario.name; })) {
      Print(L"tavorin-e2e: no scenario " + name);
      return 2;
    }
  }
  fs::create_directories(paths.work);
  for (const auto& scenario : kScenarios) {
    if (chosen.empty() || std::find(chosen.begin(), chosen.end(), scenario.name) != chosen.end()) {
      scenario.run(paths);
    }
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
