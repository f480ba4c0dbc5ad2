// The end-to-end tests of Tavorin.exe: this program starts it, finds its windows, posts menu
// commands, reads message boxes and dialogs and presses their buttons, as a person would.
//
//   tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR
//
// Every check prints one line; the last line is "N passed, N failed". Each scenario starts the
// program in a fresh start-up directory under WORK_DIR; EXAMPLES_DIR holds the example project's
// TAGNAME.CSV and DEVICE.DRV, which the export must write back byte for byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>

#include "e2e/driver.h"

namespace tavorin::e2e {
namespace {

int Main(int argc, wchar_t** argv) {
  if (argc != 4) {
    Print(L"usage: tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR");
    return 2;
  }
  const Paths paths{argv[1], argv[2], argv[3]};
  fs::create_directories(paths.work);
  FirstStartAndMainWindow(paths);
  DirectoryDialog(paths);
  ExportAndImport(paths);
  SecondStart(paths);
  StartsWithoutWindow(paths);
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
