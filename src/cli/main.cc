// tavorin-cli: the conversions of Tavorin for scripts and terminals.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "app/file_services.h"
#include "app/gbk.h"
#include "app/project.h"
#include "cli/console.h"
#include "cli/console_ui.h"

namespace tavorin {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: tavorin-cli COMMAND [OPTIONS] [DIR]\n"
    "\n"
    "Converts the tag database of a project (TAGNAME.DB) to and from TAGNAME.CSV.\n"
    "\n"
    "Commands:\n"
    "  set-dir DIR   check that DIR holds a tag database and save it as the project\n"
    "                directory in TAVORIN.CFG of the current directory\n"
    "\n"
    "Options:\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 an error was reported, 2 wrong usage.\n";

int Usage(std::string_view problem) {
  console::WriteStderr("tavorin-cli: " + std::string(problem) + "\n");
  console::WriteStderr("Try 'tavorin-cli --help'.\n");
  return kExitUsage;
}

int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return kExitDone;
    case Outcome::kWarned:
      return 3;
    case Outcome::kFailed:
    case Outcome::kDeclined:
      return kExitError;
  }
  return kExitError;
}

int SetDirCommand(FileSystem& fs, ConsoleUi& ui, const std::vector<std::string>& operands) {
  if (operands.size() != 1) return Usage("set-dir takes exactly one directory");
  return ExitStatus(RunCommand(ui, [&] {
    const std::optional<std::string> text = Utf8ToGbk(operands[0]);
    const CheckedDirectory checked =
        text ? CheckProjectDirectory(fs, *text) : CheckedDirectory{DirectoryCheck::kNotGbk, {}};
    if (checked.check != DirectoryCheck::kAccepted) {
      ui.ShowError(DirectoryCheckMessage(checked.check));
      return Outcome::kFailed;
    }
    SaveConfig(fs, fs.CurrentDirectory(), checked.directory);
    return Outcome::kDone;
  }));
}

int Main(const std::vector<std::string>& args) {
  std::string command;
  std::vector<std::string> operands;
  bool operands_only = false;
  for (const std::string& arg : args) {
    if (!operands_only && arg == "--help") {
      console::WriteStdout(kUsage);
      return kExitDone;
    }
    if (!operands_only && arg == "--version") {
      console::WriteStdout("tavorin-cli (Tavorin V7.12)\n");
      return kExitDone;
    }
    if (!operands_only && arg == "--") {
      operands_only = true;
    } else if (!operands_only && arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (command.empty()) {
      command = arg;
    } else {
      operands.push_back(arg);
    }
  }
  if (command.empty()) return Usage("no command given");

  FileSystem& fs = PlatformFileSystem();
  ConsoleUi ui;
  if (command == "set-dir") return SetDirCommand(fs, ui, operands);
  return Usage("unknown command " + command);
}

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) { return tavorin::Main(tavorin::console::Arguments(argc, argv)); }
