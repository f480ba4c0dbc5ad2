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
#include "base/message.h"
#include "check/check_command.h"
#include "check/check_report.h"
#include "check/merge_check.h"
#include "cli/console.h"
#include "cli/console_ui.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "import/merge_report.h"
#include "tagdb/database.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

// These values are the program's contract with scripts, and kUsage spells out their meanings, so a
// change here has to be made in that text as well.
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
    "  export [DIR]      write TAGNAME.CSV (or TAGNAME.XLSX) from TAGNAME.DB; with --type,\n"
    "                    --device or --name only those tags, for an import --merge back\n"
    "  import [DIR]      rebuild TAGNAME.DB from TAGNAME.CSV (or TAGNAME.XLSX); the previous\n"
    "                    database is kept as TAGNAME.BAK\n"
    "  import --merge [DIR]\n"
    "                    update the tags of TAGNAME.DB that the file names and append its new\n"
    "                    tags, keeping every index and id; the other tags stay as they are\n"
    "  restore [N] [DIR] put generation N (1, TAGNAME.BAK, the default, to 10) of the databases\n"
    "                    that the commands replaced back as TAGNAME.DB, which becomes\n"
    "                    generation 1: restore undoes the last import, a second restore redoes\n"
    "                    it (a directory named by a number is given as ./N)\n"
    "  check [DIR]       tell what an import of TAGNAME.CSV (or TAGNAME.XLSX) would do: the\n"
    "                    rows it would refuse or cut, and the tags it would add, remove and\n"
    "                    change; writes no file (check --merge: what import --merge would do)\n"
    "\n"
    "Without DIR, export, import, restore and check work in the project directory saved in\n"
    "TAVORIN.CFG of the current directory.\n"
    "\n"
    "Options:\n"
    "  --format FMT      export, import, check: csv (TAGNAME.CSV, the default) or xlsx\n"
    "                    (TAGNAME.XLSX, one worksheet per tag type)\n"
    "  --encoding ENC    export to csv: gbk (the default) or utf-8 (with a byte-order mark,\n"
    "                    for Excel's \"CSV UTF-8\")\n"
    "  --type TYPE       export: only the tags of TYPE (内存实数, I/O离散, ..., or its code 0-9)\n"
    "  --device NAME     export: only the I/O tags of the device NAME\n"
    "  --name PATTERN    export: only the tags whose name matches PATTERN (* any characters,\n"
    "                    ? one character; Chinese characters count as one)\n"
    "  --yes, -y         import, restore: answer Yes to the question before the database is\n"
    "                    overwritten\n"
    "  --merge           import, check: merge the file into the database instead of replacing\n"
    "                    it; only the columns that differ from the export are written\n"
    "  --delete-missing  import --merge, check --merge: mark the tags that the file does not\n"
    "                    name free (no other tag moves)\n"
    "  --quiet, -q       check: print only the summary line\n"
    "  --list            restore: list the generations (number, file, when it was replaced,\n"
    "                    tags, the command that replaced it) and change nothing\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Messages go to stderr as \"CAPTION: TEXT\"; the report of check goes to stdout. Exit status:\n"
    "0 done, 1 an error was reported (or the question was answered No), 2 wrong usage, 3 done\n"
    "with warnings (check: the import would warn; check --merge: 1 when the merge would stop),\n"
    "130 stopped by Ctrl+C before anything was changed.\n";

// Returns the exit status itself, so that a caller can report the problem and leave with a single
// return statement.
int Usage(std::string_view problem) {
  console::WriteStderr("tavorin-cli: " + std::string(problem) + "\n");
  console::WriteStderr("Try 'tavorin-cli --help'.\n");
  return kExitUsage;
}

// The switch has no default, so a compiler can warn when a new Outcome is not listed; the return
// behind it covers a value outside the enumerators.
int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return kExitDone;
    case Outcome::kWarned:
      return kExitWarned;
    case Outcome::kFailed:
    // A question answered No left the work undone, so a script sees the same status as for a
    // failure.
    case Outcome::kDeclined:
      return kExitError;
    case Outcome::kCancelled:
      return kExitInterrupted;
  }
  return kExitError;
}

int SetDirCommand(FileSystem& fs, ConsoleUi& ui, const std::vector<std::string>& operands) {
  // Counted here because Main hands set-dir over before its own check, which would also let zero
  // operands pass.
  if (operands.size() != 1) return Usage("set-dir takes exactly one directory");
  return ExitStatus(RunCommand(ui, [&] {
    // Arguments arrive in UTF-8 while the project code takes its paths in GBK. A name with
    // characters that GBK lacks yields nullopt and is refused before any configuration is written.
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
  // A directory given as an operand wins and TAVORIN.CFG is not read. Only its conversion to GBK
  // is checked here, whereas a saved directory must also still exist.
  if (!operands.empty()) {
    std::optional<std::string> directory = Utf8ToGbk(operands[0]);
    if (!directory) ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kNotGbk));
    return directory;
  }
  std::optional<std::string> saved = ReadConfig(fs, fs.CurrentDirectory());
  // No saved directory and a saved one that has since disappeared end in the same message. The
  // order matters, as `*saved` may only be read once it is known to be set.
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
  bool merge = false;
  bool delete_missing = false;
  bool salvage = false;
  std::optional<CsvEncoding> encoding;
  std::optional<Format> format;
  // The part of the project that an export writes, as given (UTF-8).
  std::optional<std::string> type;
  std::optional<std::string> device;
  std::optional<std::string> name;
};

// The value of an option given as "--name VALUE" or "--name=VALUE"; nullopt when it is missing.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::string_view name) {
  const std::string& arg = args[i];
  if (arg == name) {
    // Moves the caller's loop index onto the value, so that the loop does not read it again as an
    // argument of its own. When the option stands last there is no value, and the index stops at
    // args.size().
    if (++i == args.size()) return std::nullopt;
    return args[i];
  }
  // Relies on the caller having matched "name=" at the start. For "--format=xlsx" the name has 8
  // characters, so the value begins at position 9. "--format=" gives an empty text, not nullopt,
  // and the caller then reports it as an unknown value.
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

// Prints the report of a merge's check (or only its summary) to stdout.
int MergeCheckCli(Workspace& workspace, Format format, const Options& options) {
  MergeResult result;
  const Outcome outcome =
      MergeCheckCommand(workspace, result, format, {.delete_missing = options.delete_missing});
  if (outcome != Outcome::kDone) return ExitStatus(outcome);
  std::string text;
  AppendGbkAsUtf8(options.quiet ? MergeSummary(result) : MergeReport(result), text);
  text += '\n';
  console::WriteStdout(text);
  if (result.stopped()) return kExitError;
  return result.findings.count() > 0 ? kExitWarned : kExitDone;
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
    } else if (arg == "--merge") {
      options.merge = true;
    } else if (arg == "--delete-missing") {
      options.delete_missing = true;
    } else if (arg == "--type" || arg.starts_with("--type=") || arg == "--device" ||
               arg.starts_with("--device=") || arg == "--name" || arg.starts_with("--name=")) {
      const std::string name = arg.substr(0, arg.find('='));
      const std::optional<std::string> value = OptionValue(args, i, name);
      if (!value) return Usage(name + " needs a value");
      (name == "--type"     ? options.type
       : name == "--device" ? options.device
                            : options.name) = *value;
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
  if ((options.type || options.device || options.name) && command != "export") {
    return Usage("--type, --device and --name belong to export");
  }
  if (options.format && command != "export" && command != "import" && command != "check") {
    return Usage("--format belongs to export, import and check");
  }
  if (options.encoding && options.format == Format::kWorkbook) {
    return Usage("--encoding belongs to the csv format");
  }
  if (options.quiet && command != "check") return Usage("--quiet belongs to check");
  if (options.list && command != "restore") return Usage("--list belongs to restore");
  if (options.merge && command != "import" && command != "check") {
    return Usage("--merge belongs to import and check");
  }
  if (options.delete_missing && !options.merge) return Usage("--delete-missing belongs to --merge");
  if (options.salvage && command != "export") return Usage("--salvage belongs to export");
  return std::nullopt;
}

// The part of the project that `options` asks the export for; nullopt (after an error) when a
// text cannot be one.
std::optional<TagFilter> ExportFilter(ConsoleUi& ui, const Options& options) {
  TagFilter filter;
  const auto gbk = [&](const std::optional<std::string>& utf8, std::optional<std::string>& out) {
    if (!utf8) return true;
    out = Utf8ToGbk(*utf8);
    if (!out) ui.ShowError("--type、--device或--name含有无法用GBK表示的字符!"_gbk);
    return out.has_value();
  };
  std::optional<std::string> type;
  if (!gbk(options.type, type) || !gbk(options.device, filter.device) ||
      !gbk(options.name, filter.name)) {
    return std::nullopt;
  }
  if (type) {
    filter.type = TagTypeFromText(*type);
    const std::string& code = *options.type;
    if (!filter.type && code.size() == 1 && code[0] >= '0' && code[0] <= '9') {
      filter.type = static_cast<TagType>(code[0] - '0');
    }
    if (!filter.type) {
      ui.ShowError(Message("没有变量类型“%1”!"_gbk, {*type}));
      return std::nullopt;
    }
  }
  return filter;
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
  if (command == "check" && options.merge) return MergeCheckCli(workspace, format, options);
  if (command == "check") return CheckCli(workspace, format, options.quiet);
  console::WatchInterrupt();
  if (command == "export") {
    const std::optional<TagFilter> filter = ExportFilter(ui, options);
    if (!filter) return kExitError;
    return ExitStatus(
        ExportCommand(workspace, {.encoding = options.encoding.value_or(CsvEncoding::kGbk),
                                  .format = format,
                                  .filter = *filter,
                                  .salvage = options.salvage}));
  }
  if (command == "restore" && options.list) return ListCli(workspace);
  if (command == "restore") {
    return ExitStatus(RestoreCommand(
        workspace, generation, ui.AsksAtTerminal() ? RestoreSummaryPreface(workspace) : nullptr));
  }
  // The merge shows its own summary above its question.
  if (options.merge) {
    return ExitStatus(ImportCommand(
        workspace, {.format = format, .merge = true, .delete_missing = options.delete_missing}));
  }
  // The summary of the check stands above the question that a person answers.
  return ExitStatus(ImportCommand(
      workspace, {format},
      ui.AsksAtTerminal() ? CheckSummaryPreface(workspace, format) : QuestionPreface()));
}

}  // namespace
}  // namespace tavorin

// Arguments drops the program's name, so Main sees the user's first argument at index 0.
int main(int argc, char** argv) { return tavorin::Main(tavorin::console::Arguments(argc, argv)); }
