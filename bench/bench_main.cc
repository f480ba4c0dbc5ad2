// tavorin-bench: how long the export and the import take from 1,000 to 500,000 tags, how they
// compare with each other and with a plain copy of their bytes, and how much memory the console
// program needs for them.
//
//   tavorin-bench [--sizes=N,N,...] [--repeats=R] [--csv=FILE] [--cli=PATH] [--through-cli]
//                 [--floor=PATH] [--dir=DIR] [--keep]
//   tavorin-bench --instructions [--sizes=N,N,...] [--cli=PATH] [--valgrind=PATH] [--dir=DIR]
//
// --dir is where the projects are made (the temporary directory by default); --keep leaves them
// there, for profiling the console program on them. --through-cli times the conversions as runs
// of the console program (--cli, which may be a script, for instance one that starts
// tavorin-cli.exe under wine) instead of in this process; its start-up is then part of the time
// and is reported as the time of `--version`. --floor runs the plain copies as runs of the floor
// program tavorin-floor (PATH, which may be a script that starts tavorin-floor.exe under wine),
// start-up included as in the console program's runs, and times the check's floor too: that
// program reading the CSV and the database.
//
// For every size it generates a project in a fresh directory on the real file system and
// measures, each R times, taking turns (the median is reported, the minimum kept in the CSV):
// - export: ExportCommand in this process, through a quiet user interface that counts the progress
//   calls the command makes (or the console program's `export DIR`);
// - import of the CSV that the export wrote (sizes up to the most tags an import can make),
//   ImportCommand (or `import --yes DIR`);
// - check of that CSV against the database it was written from, in turn with the export (the
//   same sizes as the import): it reads both files and compares every tag (or the console
//   program's `check --quiet DIR`);
// - the plain copy of each one's bytes, its reference: for the export, reading TAGNAME.DB and
//   writing a file as long as TAGNAME.CSV; for the import, reading TAGNAME.CSV and writing a file
//   as long as TAGNAME.DB; each through a 64 KiB buffer and flushed to the disk, as the
//   conversions flush what they write;
// - the peak memory (maximum resident set) of the console program doing each conversion in a
//   child process, and its wall time there;
// - the same export to TAGNAME.XLSX and the import of that workbook, each in turn with its CSV
//   counterpart, as ratios to the CSV's, with their peak memory;
// - the merge of that CSV (`import --merge --yes DIR`), in turn with the import of the same tags:
//   into the database it was exported from (every row matched, none changed) and into a
//   database without tags (every row a new tag, which gives the import's database byte for
//   byte, as checked).
// It prints a table and writes the figures as CSV. It also checks that the import of the exported
// CSV exports back to the same bytes.
//
// --instructions counts, instead of time, the instructions each conversion takes per row (10,000
// and 65,434 tags unless --sizes says otherwise): the console program runs every conversion
// (export CSV, check, import CSV, export workbook, import workbook, in this order, each reading
// what the one before wrote) under callgrind, for the project of each size
// and for one of a single tag, whose count (the program's start-up, its fixed work, one row) is
// taken off before dividing by the other tags (a project of no tags exports nothing).
// Unlike time, the counts are the same from run to run and do not depend on the machine's load;
// the threads of the workbook's conversions are counted together. Each import starts without
// older generations of the database, so that the packing of one (work of its own, which an
// import does when a backup is already there) is not counted with it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/project.h"
#include "app/user_interface.h"
#include "base/file_services.h"
#include "bench/bench_project.h"
#include "check/check_command.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "support/quiet_ui.h"
#include "support/spawn.h"
#include "tagdb/database.h"

namespace tavorin::bench {
namespace {

constexpr std::int64_t kMaxImportTags = 65434;  // the next id would be the free-slot id
constexpr std::size_t kCopyBuffer = 64 * 1024;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "tavorin-bench: %s\n", what.c_str());
  std::exit(1);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
  double median = 0;
  double min = 0;
};

// Runs each piece of work `repeats` times, taking turns, so that every piece meets the same state
// of the machine (caches, other load), and gives the timing of each.
std::vector<Timing> RepeatInTurn(int repeats, const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> times(works.size());
  for (int i = 0; i < repeats; ++i) {
    for (std::size_t w = 0; w < works.size(); ++w) times[w].push_back(Seconds(works[w]));
  }
  std::vector<Timing> timings;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    timings.push_back({t[t.size() / 2], t.front()});
  }
  return timings;
}

std::uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void CheckedWrite(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) Die(std::string("write: ") + std::strerror(errno));
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

int OpenOrDie(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) Die("open " + path + ": " + std::strerror(errno));
  return fd;
}

// Reads the whole of `in` and writes `size` bytes to `out` through one buffer: the bytes read
// as they come, then, when the output is the longer, the buffer again as the last reads left it;
// flushes `out` to the disk.
void PlainCopy(const std::string& in, const std::string& out, std::uint64_t size) {
  static char buffer[kCopyBuffer];
  const int in_fd = OpenOrDie(in, O_RDONLY);
  const int out_fd = OpenOrDie(out, O_WRONLY | O_CREAT | O_TRUNC);
  std::uint64_t left = size;
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0) Die(std::string("read: ") + std::strerror(errno));
    if (n == 0) break;
    filled = std::max(filled, static_cast<std::size_t>(n));
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, n));
    CheckedWrite(out_fd, buffer, part);
    left -= part;
  }
  while (left > 0 && filled > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, filled));
    CheckedWrite(out_fd, buffer, part);
    left -= part;
  }
  if (::fsync(out_fd) != 0) Die(std::string("fsync: ") + std::strerror(errno));
  ::close(in_fd);
  ::close(out_fd);
}

struct ChildRun {
  double seconds = 0;
  long peak_kib = 0;  // maximum resident set of the child
};

// Starts `argv` with its input from /dev/null and its output in `log`, waits for it and gives its
// wall time and peak memory. The caller must be a small process: Linux counts the memory that a
// child held before its exec towards its peak, so a child of the whole benchmark would show the
// benchmark's own size.
ChildRun SpawnAndWait(const std::vector<std::string>& words, const std::string& log, int& status) {
  ChildRun run;
  rusage usage{};
  run.seconds = Seconds([&] {
    const pid_t pid = SpawnProgram(words, log);
    if (pid < 0) Die("cannot start " + words.front());
    if (::wait4(pid, &status, 0, &usage) != pid) Die("wait4");
  });
  run.peak_kib = usage.ru_maxrss;  // KiB on Linux
  return run;
}

// The small process between the benchmark and the console program: a fresh start of this
// program that runs one command line and prints "seconds peak_kib status".
constexpr std::string_view kMeasureChild = "--measure-child";

int MeasureChildMain(int argc, char** argv) {
  if (argc < 4) Die("--measure-child LOG PROGRAM [ARG...]");
  int status = 0;
  const ChildRun run =
      SpawnAndWait(std::vector<std::string>(argv + 3, argv + argc), argv[2], status);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  std::printf("%.6f %ld %d\n", run.seconds, run.peak_kib, code);
  return 0;
}

// Runs the console program with `args` through a measuring child; fails on a bad exit status.
ChildRun RunCli(const std::string& cli, const std::vector<std::string>& args,
                const std::string& log) {
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  std::vector<std::string> words{self, std::string(kMeasureChild), log, cli};
  words.insert(words.end(), args.begin(), args.end());
  const std::string result = log + ".result";
  int status = 0;
  SpawnAndWait(words, result, status);
  ChildRun run;
  int code = -1;
  const std::string text = ReadWhole(result);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %ld %d", &run.seconds, &run.peak_kib, &code) != 3) {
    Die("measuring child failed: " + text);
  }
  // 3: done with warnings: the generated records hold fields of every type, which the import
  // resets and the check and the import name.
  if (code != 0 && code != 3) Die(cli + " " + args.front() + " failed: " + ReadWhole(log));
  return run;
}

struct Figures {
  std::int64_t tags = 0;
  std::uint64_t database_bytes = 0;
  std::uint64_t csv_bytes = 0;
  Timing export_time;
  Timing export_copy_time;
  Timing check_time;
  Timing check_floor_time;  // with --floor: the floor program's read of the CSV and the database
  ChildRun check_cli;
  std::int64_t export_progress_calls = 0;
  ChildRun export_cli;
  bool has_import = false;
  Timing import_time;
  Timing import_copy_time;
  std::int64_t import_progress_calls = 0;
  ChildRun import_cli;
  // The workbook, each timing beside the CSV's of the same turns.
  std::uint64_t workbook_bytes = 0;
  Timing workbook_export_time;
  Timing workbook_export_csv_time;
  ChildRun workbook_export_cli;
  Timing workbook_import_time;
  Timing workbook_import_csv_time;
  ChildRun workbook_import_cli;
  // The merges, each timing beside the import's of the same turns.
  Timing merge_time;
  Timing merge_new_time;
  Timing merge_import_time;
};

struct Options {
  std::string cli;
  std::string valgrind = "/usr/bin/valgrind";
  std::string floor;  // the floor program (tavorin-floor, or a script that starts it): the copies
                      // and the check's floor run as programs, start-up and all
  bool through_cli = false;
  int repeats = 5;
  bool keep = false;
};

// One conversion as the benchmark runs it: in this process, or as a run of the console program
// with `args`, which is also how its peak memory is measured.
struct Conversion {
  std::vector<std::string> args;  // the console program's, the project directory last
  std::function<Outcome()> in_process;
  std::int64_t progress_calls = 0;  // of its last run in this process

  // The command line without the directory, for a message: "import --yes".
  std::string what() const {
    std::string words;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) words += (i == 0 ? "" : " ") + args[i];
    return words;
  }
};

Figures Measure(const std::string& root, const Options& options, std::int64_t tags) {
  FileSystem& fs = PlatformFileSystem();
  const std::string dir = root + "/n" + std::to_string(tags);
  std::filesystem::create_directories(dir);
  const std::string database = dir + "/TAGNAME.DB";
  const std::string csv = dir + "/TAGNAME.CSV";
  const std::string workbook = dir + "/TAGNAME.XLSX";
  WriteProject(fs, dir, tags);

  Figures f;
  f.tags = tags;
  f.database_bytes = FileSize(database);
  f.has_import = tags <= kMaxImportTags;
  QuietUi ui;
  Workspace workspace{fs, ui, dir, dir};
  const std::string log = dir + "/cli.log";
  const ExportOptions to_workbook{CsvEncoding::kGbk, Format::kWorkbook};
  const ImportOptions from_workbook{Format::kWorkbook};
  CheckResult checked;
  Conversion export_csv{{"export", dir}, [&] { return ExportCommand(workspace); }};
  Conversion import_csv{{"import", "--yes", dir}, [&] { return ImportCommand(workspace); }};
  Conversion check{{"check", "--quiet", dir}, [&] { return CheckCommand(workspace, checked); }};
  Conversion export_workbook{{"export", "--format", "xlsx", dir},
                             [&] { return ExportCommand(workspace, to_workbook); }};
  Conversion import_workbook{{"import", "--yes", "--format", "xlsx", dir},
                             [&] { return ImportCommand(workspace, from_workbook); }};
  // A run of the conversion, as --through-cli says.
  const auto run = [&](Conversion& c) -> std::function<void()> {
    return [&, conversion = &c] {
      if (options.through_cli) {
        RunCli(options.cli, conversion->args, log);
        return;
      }
      ui.Reset();
      // kWarned: finished, naming the fields of other types that the import resets.
      const Outcome outcome = conversion->in_process();
      if (outcome != Outcome::kDone && outcome != Outcome::kWarned) {
        Die(conversion->what() + ": " + ui.message());
      }
      conversion->progress_calls = ui.progress_calls();
    };
  };
  // The console program's run of the conversion, for its wall time and peak memory.
  const auto measure_cli = [&](const Conversion& c) { return RunCli(options.cli, c.args, log); };

  run(export_csv)();  // for the size of the CSV, which the copy writes
  f.csv_bytes = FileSize(csv);
  const std::string copy_path = dir + "/COPY.OUT";
  // The copy of `size` bytes of `in`: here, or as a run of the floor program.
  const auto copy = [&](const std::string& in, std::uint64_t size) {
    return [&, in, size] {
      if (options.floor.empty()) {
        PlainCopy(in, copy_path, size);
      } else {
        RunCli(options.floor, {"copy", in, copy_path, std::to_string(size)}, log);
      }
    };
  };
  std::vector<std::function<void()>> works = {run(export_csv), copy(database, f.csv_bytes)};
  if (f.has_import) works.push_back(run(check));
  if (f.has_import && !options.floor.empty()) {
    works.push_back([&] { RunCli(options.floor, {"read", csv, database}, log); });
  }
  const std::vector<Timing> export_timings = RepeatInTurn(options.repeats, works);
  f.export_time = export_timings[0];
  f.export_copy_time = export_timings[1];
  if (f.has_import) {
    f.check_time = export_timings[2];
    if (!options.floor.empty()) f.check_floor_time = export_timings[3];
    if (!options.through_cli && checked.tags != tags)
      Die("check: the exported tags were not all read");
    f.check_cli = measure_cli(check);
  }
  f.export_progress_calls = export_csv.progress_calls;
  f.export_cli = measure_cli(export_csv);

  if (f.has_import) {
    const std::string exported = ReadWhole(csv);
    const std::vector<Timing> import_timings =
        RepeatInTurn(options.repeats, {run(import_csv), copy(csv, f.database_bytes)});
    f.import_time = import_timings[0];
    f.import_copy_time = import_timings[1];
    f.import_progress_calls = import_csv.progress_calls;
    f.import_cli = measure_cli(import_csv);
    // The imported database exports back to the same rows.
    ui.Reset();
    if (ExportCommand(workspace) != Outcome::kDone) Die("export after import: " + ui.message());
    if (ReadWhole(csv) != exported) Die("the import did not give back the exported rows");
  }
  std::filesystem::remove(copy_path);

  if (f.has_import) {
    // The generated curves draw tags of other sizes too, which the merge's warning names.
    Conversion merge{{"import", "--merge", "--yes", dir}, [&] {
                       const Outcome outcome =
                           ImportCommand(workspace, {.format = Format::kCsv, .merge = true});
                       return outcome == Outcome::kWarned ? Outcome::kDone : outcome;
                     }};
    run(import_csv)();
    const std::string imported = ReadWhole(database);
    // The imported database without its tags: its header and system area, nextIndex 26.
    std::string empty = imported.substr(0, kUserAreaOffset);
    empty[kNextIndexOffset] = static_cast<char>(kFirstUserIndex);
    empty[kNextIndexOffset + 1] = empty[kNextIndexOffset + 2] = empty[kNextIndexOffset + 3] = 0;
    // TAGNAME.BAK too, so that the merge keeps no new generation: that work, the packing of the
    // previous backup, is the same for every command that replaces the database, and here it
    // would fall to the merge alone.
    const auto empty_database = [&] {
      std::ofstream(database, std::ios::binary | std::ios::trunc) << empty;
      std::ofstream(dir + "/TAGNAME.BAK", std::ios::binary | std::ios::trunc) << empty;
    };
    const std::vector<Timing> merges =
        RepeatInTurn(options.repeats, {run(import_csv), run(merge), [&] {
                                         empty_database();
                                         run(merge)();
                                       }});
    f.merge_import_time = merges[0];
    f.merge_time = merges[1];
    f.merge_new_time = merges[2];
    if (ReadWhole(database) != imported) Die("the merge of new tags did not give the import's");
    run(merge)();
    if (ReadWhole(database) != imported) Die("the merge of the same tags changed the database");
  }

  // The workbook, after the CSV's figures: its import leaves the tags grouped by type.
  const std::vector<Timing> workbook_exports =
      RepeatInTurn(options.repeats, {run(export_csv), run(export_workbook)});
  f.workbook_export_csv_time = workbook_exports[0];
  f.workbook_export_time = workbook_exports[1];
  f.workbook_bytes = FileSize(workbook);
  f.workbook_export_cli = measure_cli(export_workbook);
  if (f.has_import) {
    const std::vector<Timing> workbook_imports =
        RepeatInTurn(options.repeats, {run(import_csv), run(import_workbook)});
    f.workbook_import_csv_time = workbook_imports[0];
    f.workbook_import_time = workbook_imports[1];
    f.workbook_import_cli = measure_cli(import_workbook);
    // The imported workbook exports back to the same workbook.
    const std::string written = ReadWhole(workbook);
    run(export_workbook)();
    if (ReadWhole(workbook) != written) Die("the workbook import did not give back the workbook");
  }
  if (!options.keep) std::filesystem::remove_all(dir);
  return f;
}

void PrintWorkbookTable(const std::vector<Figures>& all, bool through_cli) {
  std::printf("\n%9s %9s %9s %9s %7s %9s %9s %7s %6s %6s\n", "tags", "XLSX MiB", "xlsx e s",
              "csv e s", "e/csv", "xlsx i s", "csv i s", "i/csv", "e MiB", "i MiB");
  for (const Figures& f : all) {
    std::printf("%9lld %9.2f %9.4f %9.4f %7.2f ", static_cast<long long>(f.tags),
                f.workbook_bytes / 1048576.0, f.workbook_export_time.median,
                f.workbook_export_csv_time.median,
                f.workbook_export_time.median / f.workbook_export_csv_time.median);
    if (f.has_import) {
      std::printf("%9.4f %9.4f %7.2f ", f.workbook_import_time.median,
                  f.workbook_import_csv_time.median,
                  f.workbook_import_time.median / f.workbook_import_csv_time.median);
    } else {
      std::printf("%9s %9s %7s ", "-", "-", "-");
    }
    std::printf("%6.1f ", f.workbook_export_cli.peak_kib / 1024.0);
    if (f.has_import) {
      std::printf("%6.1f\n", f.workbook_import_cli.peak_kib / 1024.0);
    } else {
      std::printf("%6s\n", "-");
    }
  }
  std::printf(
      "\nTAGNAME.XLSX: export and import %s, median, each in turn with the CSV's (csv e,\n"
      "csv i); e/i MiB: peak RSS of the console program's export/import --format xlsx.\n",
      through_cli ? "as runs of the console program" : "in-process");
}

void PrintMergeTable(const std::vector<Figures>& all, bool through_cli) {
  std::printf("\n%9s %9s %9s %7s %9s %7s\n", "tags", "import s", "merge s", "m/i", "m-new s",
              "n/i");
  for (const Figures& f : all) {
    if (!f.has_import) continue;
    std::printf("%9lld %9.4f %9.4f %7.2f %9.4f %7.2f\n", static_cast<long long>(f.tags),
                f.merge_import_time.median, f.merge_time.median,
                f.merge_time.median / f.merge_import_time.median, f.merge_new_time.median,
                f.merge_new_time.median / f.merge_import_time.median);
  }
  std::printf(
      "\nimport --merge of TAGNAME.CSV %s, median, each in turn with the import of the same\n"
      "tags: merge, into the database the CSV was exported from (nothing changes); m-new, into a\n"
      "database without tags (every tag new).\n",
      through_cli ? "as runs of the console program" : "in-process");
}

double PerTagMicros(double seconds, std::int64_t tags) { return seconds * 1e6 / tags; }

void PrintTable(const std::vector<Figures>& all, const ChildRun& baseline, bool through_cli) {
  std::printf("%9s %8s %9s %9s %9s %9s %9s %7s %7s %7s %7s %7s %7s %6s %6s %6s\n", "tags",
              "CSV MiB", "export s", "e-copy s", "check s", "import s", "i-copy s", "exp us",
              "imp us", "e/copy", "c/exp", "i/copy", "i/e", "e MiB", "c MiB", "i MiB");
  for (const Figures& f : all) {
    std::printf("%9lld %8.2f %9.4f %9.4f ", static_cast<long long>(f.tags), f.csv_bytes / 1048576.0,
                f.export_time.median, f.export_copy_time.median);
    if (f.has_import) {
      std::printf("%9.4f %9.4f %9.4f ", f.check_time.median, f.import_time.median,
                  f.import_copy_time.median);
    } else {
      std::printf("%9s %9s %9s ", "-", "-", "-");
    }
    std::printf("%7.3f ", PerTagMicros(f.export_time.median, f.tags));
    if (f.has_import) {
      std::printf("%7.3f ", PerTagMicros(f.import_time.median, f.tags));
    } else {
      std::printf("%7s ", "-");
    }
    std::printf("%7.2f ", f.export_time.median / f.export_copy_time.median);
    if (f.has_import) {
      std::printf("%7.2f %7.2f %7.2f ", f.check_time.median / f.export_time.median,
                  f.import_time.median / f.import_copy_time.median,
                  f.import_time.median / f.export_time.median);
    } else {
      std::printf("%7s %7s %7s ", "-", "-", "-");
    }
    std::printf("%6.1f ", f.export_cli.peak_kib / 1024.0);
    if (f.has_import) {
      std::printf("%6.1f %6.1f\n", f.check_cli.peak_kib / 1024.0, f.import_cli.peak_kib / 1024.0);
    } else {
      std::printf("%6s %6s\n", "-", "-");
    }
  }
  std::printf(
      "\nexport/check/import: %s, median; e-copy: read TAGNAME.DB, write the CSV's\n"
      "size; i-copy: read TAGNAME.CSV, write the database's size (both flushed to the disk);\n"
      "c/exp: check / export; i/e: import / export of the same tags; e/c/i MiB: peak RSS of the\n"
      "console program (%.1f MiB and %.3f s for --version).\n",
      through_cli ? "runs of the console program" : "in-process command",
      baseline.peak_kib / 1024.0, baseline.seconds);
}

// With --floor: each conversion against the floor program's plain work, both as runs of programs.
void PrintFloorTable(const std::vector<Figures>& all) {
  std::printf("\n%9s %9s %9s %9s %9s %9s %9s\n", "tags", "e-floor s", "e/floor", "c-floor s",
              "c/floor", "i-floor s", "i/floor");
  for (const Figures& f : all) {
    std::printf("%9lld %9.4f %9.2f ", static_cast<long long>(f.tags), f.export_copy_time.median,
                f.export_time.median / f.export_copy_time.median);
    if (f.has_import) {
      std::printf("%9.4f %9.2f %9.4f %9.2f\n", f.check_floor_time.median,
                  f.check_time.median / f.check_floor_time.median, f.import_copy_time.median,
                  f.import_time.median / f.import_copy_time.median);
    } else {
      std::printf("%9s %9s %9s %9s\n", "-", "-", "-", "-");
    }
  }
  std::printf(
      "\nfloors as runs of the floor program, start-up included: e-floor reads TAGNAME.DB and\n"
      "writes the CSV's size, c-floor reads TAGNAME.CSV and TAGNAME.DB, i-floor reads TAGNAME.CSV\n"
      "and writes the database's size (the writes flushed to the disk).\n");
}

void WriteCsv(const std::string& path, const std::vector<Figures>& all, const ChildRun& baseline) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) Die("cannot write " + path);
  std::fprintf(out,
               "tags,database_bytes,csv_bytes,export_s,export_min_s,export_copy_s,"
               "export_copy_min_s,import_s,import_min_s,import_copy_s,import_copy_min_s,"
               "export_us_per_tag,import_us_per_tag,export_over_copy,import_over_copy,"
               "import_over_export,export_progress_calls,import_progress_calls,export_cli_s,"
               "export_cli_peak_kib,import_cli_s,import_cli_peak_kib,cli_version_s,"
               "cli_version_peak_kib,xlsx_bytes,xlsx_export_s,xlsx_export_csv_s,"
               "xlsx_export_over_csv,xlsx_export_cli_peak_kib,xlsx_import_s,xlsx_import_csv_s,"
               "xlsx_import_over_csv,xlsx_import_cli_peak_kib,check_s,check_min_s,"
               "check_over_export,check_cli_s,check_cli_peak_kib,merge_s,merge_new_s,"
               "merge_import_s,merge_over_import,merge_new_over_import\n");
  for (const Figures& f : all) {
    std::fprintf(out, "%lld,%llu,%llu,%.6f,%.6f,%.6f,%.6f,", static_cast<long long>(f.tags),
                 static_cast<unsigned long long>(f.database_bytes),
                 static_cast<unsigned long long>(f.csv_bytes), f.export_time.median,
                 f.export_time.min, f.export_copy_time.median, f.export_copy_time.min);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%.6f,%.6f,%.6f,", f.import_time.median, f.import_time.min,
                   f.import_copy_time.median, f.import_copy_time.min);
    } else {
      std::fprintf(out, ",,,,");
    }
    std::fprintf(out, "%.4f,", PerTagMicros(f.export_time.median, f.tags));
    if (f.has_import) {
      std::fprintf(out, "%.4f,", PerTagMicros(f.import_time.median, f.tags));
    } else {
      std::fprintf(out, ",");
    }
    std::fprintf(out, "%.3f,", f.export_time.median / f.export_copy_time.median);
    if (f.has_import) {
      std::fprintf(out, "%.3f,%.3f,", f.import_time.median / f.import_copy_time.median,
                   f.import_time.median / f.export_time.median);
    } else {
      std::fprintf(out, ",,");
    }
    std::fprintf(out, "%lld,%lld,%.6f,%ld,", static_cast<long long>(f.export_progress_calls),
                 static_cast<long long>(f.import_progress_calls), f.export_cli.seconds,
                 f.export_cli.peak_kib);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%ld,", f.import_cli.seconds, f.import_cli.peak_kib);
    } else {
      std::fprintf(out, ",,");
    }
    std::fprintf(out, "%.6f,%ld,", baseline.seconds, baseline.peak_kib);
    std::fprintf(out, "%llu,%.6f,%.6f,%.3f,%ld,", static_cast<unsigned long long>(f.workbook_bytes),
                 f.workbook_export_time.median, f.workbook_export_csv_time.median,
                 f.workbook_export_time.median / f.workbook_export_csv_time.median,
                 f.workbook_export_cli.peak_kib);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%.6f,%.3f,%ld,", f.workbook_import_time.median,
                   f.workbook_import_csv_time.median,
                   f.workbook_import_time.median / f.workbook_import_csv_time.median,
                   f.workbook_import_cli.peak_kib);
      std::fprintf(out, "%.6f,%.6f,%.3f,%.6f,%ld,", f.check_time.median, f.check_time.min,
                   f.check_time.median / f.export_time.median, f.check_cli.seconds,
                   f.check_cli.peak_kib);
      std::fprintf(out, "%.6f,%.6f,%.6f,%.3f,%.3f\n", f.merge_time.median, f.merge_new_time.median,
                   f.merge_import_time.median, f.merge_time.median / f.merge_import_time.median,
                   f.merge_new_time.median / f.merge_import_time.median);
    } else {
      std::fprintf(out, ",,,,,,,,,,,,,\n");
    }
  }
  std::fclose(out);
}

// The conversions whose instructions are counted, in the order they run on one project.
struct CountedConversion {
  const char* name;
  std::vector<std::string> args;  // before the project directory
};

const std::array<CountedConversion, 5>& CountedConversions() {
  static const std::array<CountedConversion, 5> conversions{{
      {"export CSV", {"export"}},
      {"check CSV", {"check", "--quiet"}},
      {"import CSV", {"import", "--yes"}},
      {"export workbook", {"export", "--format", "xlsx"}},
      {"import workbook", {"import", "--yes", "--format", "xlsx"}},
  }};
  return conversions;
}

// The instructions of one run of the console program with `args` under callgrind, all its threads
// together (the "summary:" line of callgrind's output file).
std::uint64_t CountInstructions(const Options& options, const std::vector<std::string>& args,
                                const std::string& dir) {
  const std::string out = dir + "/callgrind.out";
  const std::string log = dir + "/callgrind.log";
  std::vector<std::string> words{options.valgrind, "--tool=callgrind",
                                 "--callgrind-out-file=" + out, options.cli};
  words.insert(words.end(), args.begin(), args.end());
  int status = 0;
  SpawnAndWait(words, log, status);
  // 3, done with warnings, as in RunCli.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
    Die("callgrind of " + args.front() + " failed: " + ReadWhole(log));
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:") || line.starts_with("totals:")) {
      const std::string_view count = std::string_view(line).substr(line.find(':') + 1);
      std::filesystem::remove(out);
      return std::stoull(std::string(count));
    }
  }
  Die("no instruction count in " + out);
}

// Every counted conversion of a fresh project of `tags` tags, in order.
std::array<std::uint64_t, 5> CountConversions(const std::string& root, const Options& options,
                                              std::int64_t tags) {
  const std::string dir = root + "/n" + std::to_string(tags);
  std::filesystem::create_directories(dir);
  WriteProject(PlatformFileSystem(), dir, tags);
  std::array<std::uint64_t, 5> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    std::vector<std::string> args = CountedConversions()[i].args;
    if (args.front() == "import") {
      // The import keeps the database it replaces; one already kept would first be packed into
      // an older generation, work of its own that is not the conversion's.
      for (int n = 1; n <= kGenerationsKept; ++n) {
        std::filesystem::remove(dir + "/" + GenerationFileName(n));
      }
    }
    args.push_back(dir);
    std::fprintf(stderr, "tavorin-bench: %lld tags, %s under callgrind ...\n",
                 static_cast<long long>(tags), CountedConversions()[i].name);
    counts[i] = CountInstructions(options, args, dir);
  }
  if (!options.keep) std::filesystem::remove_all(dir);
  return counts;
}

// Prints the instructions per row of every conversion at every size: the count of the project's
// run less that of the project of one tag, divided by the other tags.
void CountInstructionsPerRow(const std::string& root, const Options& options,
                             const std::vector<std::int64_t>& sizes) {
  const std::array<std::uint64_t, 5> one = CountConversions(root, options, 1);
  std::vector<std::array<std::uint64_t, 5>> counts;
  for (const std::int64_t n : sizes) counts.push_back(CountConversions(root, options, n));
  std::printf("%-16s %14s", "conversion", "1 tag");
  for (const std::int64_t n : sizes) std::printf(" %14lld", static_cast<long long>(n));
  std::printf("\n");
  for (std::size_t i = 0; i < one.size(); ++i) {
    std::printf("%-16s %14llu", CountedConversions()[i].name,
                static_cast<unsigned long long>(one[i]));
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const double extra = static_cast<double>(counts[s][i]) - static_cast<double>(one[i]);
      std::printf(" %14.0f", extra / static_cast<double>(sizes[s] - 1));
    }
    std::printf("\n");
  }
  std::printf(
      "\nInstructions per row: (count of the conversion of N tags - count of the same conversion\n"
      "of one tag) / (N - 1), counted by callgrind on runs of the console program; the column\n"
      "\"1 tag\" is the count of the run of one tag itself.\n");
}

std::optional<std::string> OptionValue(const std::string& arg, std::string_view name) {
  if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') {
    return std::nullopt;
  }
  return arg.substr(name.size() + 1);
}

int Main(int argc, char** argv) {
  if (argc > 1 && argv[1] == kMeasureChild) return MeasureChildMain(argc, argv);
  std::vector<std::int64_t> sizes{1000, 10000, 65434, 500000};
  Options options;
  std::string csv_path;
  bool instructions = false;
  bool sizes_given = false;
  options.cli = std::filesystem::canonical("/proc/self/exe").parent_path() / "tavorin-cli";
  std::string parent = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (auto v = OptionValue(arg, "--sizes")) {
      sizes_given = true;
      sizes.clear();
      for (std::size_t pos = 0; pos <= v->size();) {
        std::size_t comma = v->find(',', pos);
        if (comma == std::string::npos) comma = v->size();
        sizes.push_back(std::stoll(v->substr(pos, comma - pos)));
        pos = comma + 1;
      }
    } else if (auto r = OptionValue(arg, "--repeats")) {
      options.repeats = std::max(1, std::stoi(*r));
    } else if (auto c = OptionValue(arg, "--csv")) {
      csv_path = *c;
    } else if (auto p = OptionValue(arg, "--cli")) {
      options.cli = std::filesystem::absolute(*p);
    } else if (arg == "--through-cli") {
      options.through_cli = true;
    } else if (arg == "--instructions") {
      instructions = true;
    } else if (auto l = OptionValue(arg, "--floor")) {
      options.floor = std::filesystem::absolute(*l);
    } else if (auto g = OptionValue(arg, "--valgrind")) {
      options.valgrind = *g;
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (auto d = OptionValue(arg, "--dir")) {
      parent = *d;
    } else {
      Die("usage: tavorin-bench [--sizes=N,N,...] [--repeats=R] [--csv=FILE] [--cli=PATH] "
          "[--through-cli] [--floor=PATH] [--dir=DIR] [--keep]\n"
          "       tavorin-bench --instructions [--sizes=N,N,...] [--cli=PATH] [--valgrind=PATH] "
          "[--dir=DIR] [--keep]");
    }
  }
  if (instructions && !sizes_given) sizes = {10000, kMaxImportTags};
  for (const std::int64_t n : sizes) {
    if (n < 1 || n > 0x7FFFFFFF - kFirstUserIndex) Die("bad size " + std::to_string(n));
  }
  std::string root_template = parent + "/tavorin-bench-XXXXXX";
  if (::mkdtemp(root_template.data()) == nullptr) Die("cannot make a directory in " + parent);
  const std::string root = root_template;
  if (instructions) {
    for (const std::int64_t n : sizes) {
      if (n < 2 || n > kMaxImportTags) {
        Die("--instructions: sizes from 2 to " + std::to_string(kMaxImportTags));
      }
    }
    CountInstructionsPerRow(root, options, sizes);
    if (!options.keep) std::filesystem::remove_all(root);
    return 0;
  }

  const ChildRun baseline = RunCli(options.cli, {"--version"}, root + "/cli.log");
  std::vector<Figures> all;
  for (const std::int64_t n : sizes) {
    std::fprintf(stderr, "tavorin-bench: %lld tags ...\n", static_cast<long long>(n));
    all.push_back(Measure(root, options, n));
  }
  if (options.keep) {
    std::fprintf(stderr, "tavorin-bench: the projects are kept in %s\n", root.c_str());
  } else {
    std::filesystem::remove_all(root);
  }
  PrintTable(all, baseline, options.through_cli);
  if (!options.floor.empty()) PrintFloorTable(all);
  PrintWorkbookTable(all, options.through_cli);
  PrintMergeTable(all, options.through_cli);
  if (!csv_path.empty()) WriteCsv(csv_path, all, baseline);
  return 0;
}

}  // namespace
}  // namespace tavorin::bench

int main(int argc, char** argv) {
  try {
    return tavorin::bench::Main(argc, argv);
  } catch (const tavorin::FileError& error) {
    tavorin::bench::Die("file error: " + error.path());
  } catch (const std::exception& error) {
    tavorin::bench::Die(error.what());
  }
}
