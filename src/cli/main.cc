// tavorin-cli: the conversions of Tavorin for scripts and terminals.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "app/project.h"
#include "app/version.h"
#include "base/file_services.h"
#include "base/gbk.h"
#include "check/check_command.h"
#include "check/check_report.h"
#include "cli/console.h"
#include "cli/console_ui.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWarned = 3;
// Stopped by Ctrl+C, as a shell counts a program that SIGINT ended: 128 + 2.
constexpr int kExitInterrupted = 130;

constexpr std::string_view kUsage =
    "Usage: tavorin-cli COMMAND [OPTIONS] [DIR]\n"
    "\n"
    "Converts the tag database of a project (TAGNAME.DB) to and from TAGNAME.CSV or the Excel\n"
    "workbook TAGNAME.XLSX.\n"
    "\n"
    "Commands:\n"
    "  set-dir DIR       check that DIR holds a tag database and save it as the project\n"
    "                    directory in TAVORIN.CFG of the current directory\n"
    "  export [DIR]      write TAGNAME.CSV (or TAGNAME.XLSX) from TAGNAME.DB\n"
    "  import [DIR]      rebuild TAGNAME.DB from TAGNAME.CSV (or TAGNAME.XLSX); the previous\n"
    "                    database is kept as TAGNAME.BAK\n"
    "  restore [N] [DIR] put generation N (1, TAGNAME.BAK, the default, to 10) of the databases\n"
    "                    that the commands replaced back as TAGNAME.DB, which becomes\n"
    "                    generation 1: restore undoes the last import, a second restore redoes\n"
    "                    it (a directory named by a number is given as ./N)\n"
    "  check [DIR]       tell what an import of TAGNAME.CSV (or TAGNAME.XLSX) would do: the\n"
    "                    rows it would refuse or cut, and the tags it would add, remove and\n"
    "                    change; writes no file\n"
    "\n"
    "Without DIR, export, import, restore and check work in the project directory saved in\n"
    "TAVORIN.CFG of the current directory.\n"
    "\n"
    "Options:\n"
    "  --format FMT      export, import, check: csv (TAGNAME.CSV, the default) or xlsx\n"
    "                    (TAGNAME.XLSX, one worksheet per tag type)\n"
    "  --encoding ENC    export to csv: gbk (the default) or utf-8 (with a byte-order mark,\n"
    "                    for Excel's \"CSV UTF-8\")\n"
    "  --yes, -y         import, restore: answer Yes to the question before the database is\n"
    "                    overwritten\n"
    "  --quiet, -q       check: print only the summary line\n"
    "  --list            restore: list the generations (number, file, when it was replaced,\n"
    "                    tags, the command that replaced it) and change nothing\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Messages go to stderr as \"CAPTION: TEXT\"; the report of check goes to stdout. Exit status:\n"
    "0 done, 1 an error was reported (or the question was answered No), 2 wrong usage, 3 done\n"
    "with warnings (check: the import would warn), 130 stopped by Ctrl+C before anything was\n"
    "changed.\n";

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
      return kExitWarned;
    case Outcome::kFailed:
    case Outcome::kDeclined:
      return kExitError;
    case Outcome::kCancelled:
      return kExitInterrupted;
  }
  return kExitError;
}

int SetDirCommand(FileSystem& fs, ConsoleUi& ui, const std::vector<std::string>& operands) {
  if (operands.size() != 1) return Usage("set-dir takes exactly one directory");
  return ExitStatus(RunCommand(ui, [&] {
    const std::optional<std::string> text = Utf8ToGbk(operands[0]);
    if (!text) {
      ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kNotGbk));
      return Outcome::kFailed;
    }
    return SetProjectDirectory(fs, ui, fs.CurrentDirectory(), *text) ? Outcome::kDone
                                                                     : Outcome::kFailed;
  }));
}

// The project directory of export and import: DIR, or the one saved in TAVORIN.CFG.
std::optional<std::string> ProjectDirectory(FileSystem& fs, ConsoleUi& ui,
                                            const std::vector<std::string>& operands) {
  if (!operands.empty()) {
    std::optional<std::string> directory = Utf8ToGbk(operands[0]);
    if (!directory) ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kNotGbk));
    return directory;
  }
  std::optional<std::string> saved = ReadConfig(fs, fs.CurrentDirectory());
  if (!saved || !ProjectDirectoryExists(fs, *saved)) {
    ui.ShowError(NoProjectDirectoryMessage());
    return std::nullopt;
  }
  return saved;
}

struct Options {
  std::string command;
  std::vector<std::string> operands;
  bool yes = false;
  bool quiet = false;
  bool list = false;
  bool salvage = false;
  std::optional<CsvEncoding> encoding;
  std::optional<Format> format;
};

// The value of an option given as "--name VALUE" or "--name=VALUE"; nullopt when it is missing.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::string_view name) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (++i == args.size()) return std::nullopt;
    return args[i];
  }
  return arg.substr(name.size() + 1);
}

// Prints the report of a check (or only its summary) to stdout.
int CheckCli(Workspace& workspace, Format format, bool quiet) {
  CheckResult result;
  const Outcome outcome = CheckCommand(workspace, result, format);
  if (outcome != Outcome::kDone) return ExitStatus(outcome);
  std::string text;
  AppendGbkAsUtf8(quiet ? CheckSummary(result) : CheckReport(result), text);
  text += '\n';
  console::WriteStdout(text);
  return result.findings > 0 ? kExitWarned : kExitDone;
}

// Reads `args` into `options`; an exit status when the program ends here: --help, --version, or
// an argument it does not know.
std::optional<int> ParseArguments(const std::vector<std::string>& args, Options& options) {
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operands_only || arg.size() < 2 || arg[0] != '-') {
      if (options.command.empty()) {
        options.command = arg;
      } else {
        options.operands.push_back(arg);
      }
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg == "--help" || arg == "-h") {
      console::WriteStdout(kUsage);
      return kExitDone;
    } else if (arg == "--version") {
      console::WriteStdout("tavorin-cli " TAVORIN_VERSION " (database format " +
                           std::string(kFormatVersion) + ")\n");
      return kExitDone;
    } else if (arg == "--yes" || arg == "-y") {
      options.yes = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--salvage") {
      options.salvage = true;
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      const std::optional<std::string> value = OptionValue(args, i, "--format");
      if (!value) return Usage("--format needs a value: csv or xlsx");
      if (*value == "csv" || *value == "CSV") {
        options.format = Format::kCsv;
      } else if (*value == "xlsx" || *value == "XLSX") {
        options.format = Format::kWorkbook;
      } else {
        return Usage("unknown format " + *value + " (csv or xlsx)");
      }
    } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
      const std::optional<std::string> given = OptionValue(args, i, "--encoding");
      if (!given) return Usage("--encoding needs a value: gbk or utf-8");
      const std::string& value = *given;
      if (value == "gbk" || value == "GBK") {
        options.encoding = CsvEncoding::kGbk;
      } else if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
        options.encoding = CsvEncoding::kUtf8;
      } else {
        return Usage("unknown encoding " + value + " (gbk or utf-8)");
      }
    } else {
      return Usage("unknown option " + arg);
    }
  }
  return std::nullopt;
}

// An exit status for options that do not belong to the command or to each other.
std::optional<int> CheckOptions(const Options& options) {
  if (options.command.empty()) return Usage("no command given");
  const std::string& command = options.command;
  if (options.yes && command != "import" && command != "restore") {
    return Usage("--yes belongs to import and restore");
  }
  if (options.encoding && command != "export") return Usage("--encoding belongs to export");
  if (options.format && command != "export" && command != "import" && command != "check") {
    return Usage("--format belongs to export, import and check");
  }
  if (options.encoding && options.format == Format::kWorkbook) {
    return Usage("--encoding belongs to the csv format");
  }
  if (options.quiet && command != "check") return Usage("--quiet belongs to check");
  if (options.list && command != "restore") return Usage("--list belongs to restore");
  if (options.salvage && command != "export") return Usage("--salvage belongs to export");
  return std::nullopt;
}

// restore --list: one line per generation on stdout, the newest first.
int ListCli(Workspace& workspace) {
  std::vector<GenerationInfo> list;
  const Outcome outcome = RunCommand(workspace.ui, [&] {
    list = ListGenerations(workspace);
    return Outcome::kDone;
  });
  if (outcome != Outcome::kDone) return ExitStatus(outcome);
  std::string text;
  for (const GenerationInfo& g : list) {
    std::string time = StampTimeText(g.stamp);
    if (time.empty()) time = "unknown";
    time.resize(std::max<std::size_t>(time.size(), 19), ' ');
    text += std::to_string(g.number) + "  " + g.file + "  " + time + "  ";
    text += g.valid ? std::to_string(g.tags) + " tags" : std::string("damaged");
    text += "  " + std::string(StampCommandWord(g.stamp)) + "\n";
  }
  console::WriteStdout(text);
  return kExitDone;
}

int Main(const std::vector<std::string>& args) {
  Options options;
  if (const std::optional<int> status = ParseArguments(args, options)) return *status;
  if (const std::optional<int> status = CheckOptions(options)) return *status;
  const std::string& command = options.command;
  const Format format = options.format.value_or(Format::kCsv);

  FileSystem& fs = PlatformFileSystem();
  ConsoleUi ui(options.yes);
  if (command == "set-dir") return SetDirCommand(fs, ui, options.operands);
  if (command != "export" && command != "import" && command != "restore" && command != "check") {
    return Usage("unknown command " + command);
  }
  int generation = 1;
  if (command == "restore" && !options.operands.empty()) {
    const std::string& first = options.operands.front();
    const bool number = !first.empty() && first.size() <= 2 &&
                        first.find_first_not_of("0123456789") == std::string::npos;
    if (number) {
      generation = std::stoi(first);
      if (generation < 1 || generation > kGenerationsKept) {
        return Usage("the generation is a number from 1 to " + std::to_string(kGenerationsKept));
      }
      options.operands.erase(options.operands.begin());
    }
  }
  if (options.operands.size() > 1) return Usage(command + " takes at most one directory");

  std::optional<std::string> directory;
  const Outcome found = RunCommand(ui, [&] {
    directory = ProjectDirectory(fs, ui, options.operands);
    return directory ? Outcome::kDone : Outcome::kFailed;
  });
  if (found != Outcome::kDone) return ExitStatus(found);
  Workspace workspace{fs, ui, {}, std::move(*directory)};
  if (command == "check") return CheckCli(workspace, format, options.quiet);
  console::WatchInterrupt();
  if (command == "export") {
    return ExitStatus(ExportCommand(
        workspace, {options.encoding.value_or(CsvEncoding::kGbk), format, options.salvage}));
  }
  if (command == "restore" && options.list) return ListCli(workspace);
  if (command == "restore") {
    return ExitStatus(RestoreCommand(
        workspace, generation, ui.AsksAtTerminal() ? RestoreSummaryPreface(workspace) : nullptr));
  }
  // The summary of the check stands above the question that a person answers.
  return ExitStatus(ImportCommand(
      workspace, {format},
      ui.AsksAtTerminal() ? CheckSummaryPreface(workspace, format) : QuestionPreface()));
}

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) { return tavorin::Main(tavorin::console::Arguments(argc, argv)); }
