// tavorin-bench: how long the export and the import take from 1,000 to 500,000 tags, how much
// memory the console program needs for them, and how that compares with the bytes themselves.
//
//   tavorin-bench [--sizes=N,N,...] [--repeats=R] [--csv=FILE] [--cli=PATH] [--dir=DIR] [--keep]
//
// --dir is where the projects are made (the temporary directory by default); --keep leaves them
// there, for profiling the console program on them.
//
// For every size it generates a project in a fresh directory on the real file system and
// measures, each R times (the median is reported, the minimum kept in the CSV):
// - export: ExportCommand in this process, through a quiet user interface that counts the progress
//   calls the command makes;
// - import of the CSV that the export wrote (sizes up to the most tags an import can make);
// - check of that CSV against the database it was written from, in turn with the export (the
//   same sizes as the import): it reads both files and compares every tag;
// - copy: reading TAGNAME.DB and writing a file as long as TAGNAME.CSV through a 64 KiB buffer,
//   the physical reference of the export;
// - floor: opening TAGNAME.DB, writing one record and nextIndex, and closing it, once per tag, the
//   least that an import with every record complete on disk can cost; the same writes with the
//   file held open, which tells what the opening and closing cost; and AppendRecord alone, the
//   same work through the file seam;
// - the peak memory (maximum resident set) of tavorin-cli doing each conversion in a child
//   process, and its wall time there;
// - the same export to TAGNAME.XLSX and the import of that workbook, each in turn with its CSV
//   counterpart, as ratios to the CSV's, with their peak memory.
// It prints a table and writes the figures as CSV. It also checks that the import of the exported
// CSV exports back to the same bytes.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "tagdb/database.h"
#include "tagdb/new_database.h"

extern char** environ;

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

void CheckedPwrite(int fd, const void* data, std::size_t size, off_t offset) {
  if (::pwrite(fd, data, size, offset) != static_cast<ssize_t>(size)) {
    Die(std::string("pwrite: ") + std::strerror(errno));
  }
}

int OpenOrDie(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) Die("open " + path + ": " + std::strerror(errno));
  return fd;
}

// Reads the whole database and writes `size` bytes of it (again from its start when the output
// is the longer) to `out`, through one buffer.
void PlainCopy(const std::string& database, const std::string& out, std::uint64_t size) {
  static char buffer[kCopyBuffer];
  const int in_fd = OpenOrDie(database, O_RDONLY);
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
  ::close(in_fd);
  ::close(out_fd);
}

// Writes `tags` records and nextIndex after each into a database of the system area's size;
// opens and closes the file for every record, or once when `hold_open`.
void RecordWrites(const std::string& path, std::int64_t tags, bool hold_open) {
  static std::uint8_t record[TagRecord::kSize];
  const int fresh = OpenOrDie(path, O_RDWR | O_CREAT | O_TRUNC);
  if (::ftruncate(fresh, kUserAreaOffset) != 0) Die("ftruncate");
  ::close(fresh);
  int fd = hold_open ? OpenOrDie(path, O_RDWR | O_CREAT) : -1;
  for (std::int64_t i = 0; i < tags; ++i) {
    if (!hold_open) fd = OpenOrDie(path, O_RDWR | O_CREAT);
    const auto index = static_cast<std::int32_t>(kFirstUserIndex + i);
    std::memcpy(record, &index, sizeof index);
    CheckedPwrite(fd, record, sizeof record, static_cast<off_t>(UserRecordOffset(index)));
    const std::int32_t next = index + 1;
    CheckedPwrite(fd, &next, sizeof next, static_cast<off_t>(kNextIndexOffset));
    if (!hold_open) ::close(fd);
  }
  if (hold_open) ::close(fd);
}

// AppendRecord for `tags` records on a freshly initialised database: the import's writes through
// the file seam, without reading or filling anything.
void AppendOnly(FileSystem& fs, const std::string& path, std::int64_t tags) {
  InitDatabase(fs, path);
  TagRecord record;
  ResetTagRecord(record);
  for (std::int64_t i = 0; i < tags; ++i) {
    AppendRecord(fs, path, static_cast<std::int32_t>(kFirstUserIndex + i), record);
  }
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
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ChildRun run;
  rusage usage{};
  run.seconds = Seconds([&] {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      Die("cannot start " + words.front());
    }
    if (::wait4(pid, &status, 0, &usage) != pid) Die("wait4");
  });
  posix_spawn_file_actions_destroy(&actions);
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
  if (code != 0) Die(cli + " " + args.front() + " failed: " + ReadWhole(log));
  return run;
}

struct Figures {
  std::int64_t tags = 0;
  std::uint64_t database_bytes = 0;
  std::uint64_t csv_bytes = 0;
  Timing export_time;
  Timing copy_time;
  Timing check_time;
  ChildRun check_cli;
  std::int64_t export_progress_calls = 0;
  ChildRun export_cli;
  bool has_import = false;
  Timing import_time;
  Timing floor_time;
  Timing held_time;
  Timing append_time;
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
};

Figures Measure(const std::string& root, const std::string& cli, std::int64_t tags, int repeats,
                bool keep) {
  FileSystem& fs = PlatformFileSystem();
  const std::string dir = root + "/n" + std::to_string(tags);
  std::filesystem::create_directories(dir);
  const std::string database = dir + "/TAGNAME.DB";
  const std::string csv = dir + "/TAGNAME.CSV";
  WriteProject(fs, dir, tags);

  Figures f;
  f.tags = tags;
  f.database_bytes = FileSize(database);
  QuietUi ui;
  Workspace workspace{fs, ui, dir, dir};
  const auto run_export = [&] {
    ui.Reset();
    if (ExportCommand(workspace) != Outcome::kDone) Die("export: " + ui.message());
  };
  run_export();  // for the size of the CSV, which the copy writes
  f.csv_bytes = FileSize(csv);
  const std::string copy_path = dir + "/COPY.OUT";
  const bool importable = tags <= kMaxImportTags;
  std::vector<std::function<void()>> works = {run_export,
                                              [&] { PlainCopy(database, copy_path, f.csv_bytes); }};
  if (importable) {
    works.push_back([&] {
      CheckResult result;
      if (CheckCommand(workspace, result) != Outcome::kDone) Die("check: " + ui.message());
      if (result.tags != tags) Die("check: the exported tags were not all read");
    });
  }
  const std::vector<Timing> export_timings = RepeatInTurn(repeats, works);
  f.export_time = export_timings[0];
  f.copy_time = export_timings[1];
  if (importable) {
    f.check_time = export_timings[2];
    f.check_cli = RunCli(cli, {"check", "--quiet", dir}, dir + "/cli.log");
  }
  f.export_progress_calls = ui.progress_calls();
  std::filesystem::remove(copy_path);
  f.export_cli = RunCli(cli, {"export", dir}, dir + "/cli.log");

  if (importable) {
    f.has_import = true;
    const std::string exported = ReadWhole(csv);
    const std::string floor_path = dir + "/FLOOR.DB";
    const std::vector<Timing> import_timings =
        RepeatInTurn(repeats, {[&] {
                                 ui.Reset();
                                 if (ImportCommand(workspace) != Outcome::kDone)
                                   Die("import: " + ui.message());
                               },
                               [&] { RecordWrites(floor_path, tags, false); },
                               [&] { RecordWrites(floor_path, tags, true); },
                               [&] { AppendOnly(fs, floor_path, tags); }});
    f.import_time = import_timings[0];
    f.floor_time = import_timings[1];
    f.held_time = import_timings[2];
    f.append_time = import_timings[3];
    f.import_progress_calls = ui.progress_calls();
    f.import_cli = RunCli(cli, {"import", "--yes", dir}, dir + "/cli.log");
    std::filesystem::remove(floor_path);
    // The imported database exports back to the same rows.
    if (ExportCommand(workspace) != Outcome::kDone) Die("export after import: " + ui.message());
    if (ReadWhole(csv) != exported) Die("the import did not give back the exported rows");
  }

  // The workbook, after the CSV's figures: its import leaves the tags grouped by type.
  const std::string workbook = dir + "/TAGNAME.XLSX";
  const auto run_workbook_export = [&] {
    ui.Reset();
    if (ExportCommand(workspace, {CsvEncoding::kGbk, ExportFormat::kWorkbook}) != Outcome::kDone) {
      Die("workbook export: " + ui.message());
    }
  };
  const std::vector<Timing> workbook_exports =
      RepeatInTurn(repeats, {run_export, run_workbook_export});
  f.workbook_export_csv_time = workbook_exports[0];
  f.workbook_export_time = workbook_exports[1];
  f.workbook_bytes = FileSize(workbook);
  f.workbook_export_cli = RunCli(cli, {"export", "--format", "xlsx", dir}, dir + "/cli.log");
  if (f.has_import) {
    const std::vector<Timing> workbook_imports = RepeatInTurn(
        repeats, {[&] {
                    ui.Reset();
                    if (ImportCommand(workspace) != Outcome::kDone) Die("import: " + ui.message());
                  },
                  [&] {
                    ui.Reset();
                    if (ImportCommand(workspace, {ImportFormat::kWorkbook}) != Outcome::kDone) {
                      Die("workbook import: " + ui.message());
                    }
                  }});
    f.workbook_import_csv_time = workbook_imports[0];
    f.workbook_import_time = workbook_imports[1];
    f.workbook_import_cli =
        RunCli(cli, {"import", "--yes", "--format", "xlsx", dir}, dir + "/cli.log");
    // The imported workbook exports back to the same workbook.
    const std::string written = ReadWhole(workbook);
    run_workbook_export();
    if (ReadWhole(workbook) != written) Die("the workbook import did not give back the workbook");
  }
  if (!keep) std::filesystem::remove_all(dir);
  return f;
}

void PrintWorkbookTable(const std::vector<Figures>& all) {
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
      "\nTAGNAME.XLSX: export and import in-process, median, each in turn with the CSV's (csv e,\n"
      "csv i); e/i MiB: peak RSS of tavorin-cli export/import --format xlsx.\n");
}

double PerTagMicros(double seconds, std::int64_t tags) { return seconds * 1e6 / tags; }

void PrintTable(const std::vector<Figures>& all, long baseline_kib) {
  std::printf("%9s %9s %9s %9s %9s %9s %9s %8s %8s %8s %7s %7s %7s %7s %6s %6s %6s %6s %6s\n",
              "tags", "CSV MiB", "export s", "copy s", "check s", "import s", "floor s", "exp us",
              "imp us", "flr us", "e/copy", "c/exp", "i/floor", "i/copy", "e MiB", "c MiB", "i MiB",
              "o/c us", "app us");
  for (const Figures& f : all) {
    std::printf("%9lld %9.2f %9.4f %9.4f ", static_cast<long long>(f.tags), f.csv_bytes / 1048576.0,
                f.export_time.median, f.copy_time.median);
    if (f.has_import) {
      std::printf("%9.4f %9.4f %9.4f ", f.check_time.median, f.import_time.median,
                  f.floor_time.median);
    } else {
      std::printf("%9s %9s %9s ", "-", "-", "-");
    }
    std::printf("%8.3f ", PerTagMicros(f.export_time.median, f.tags));
    if (f.has_import) {
      std::printf("%8.3f %8.3f ", PerTagMicros(f.import_time.median, f.tags),
                  PerTagMicros(f.floor_time.median, f.tags));
    } else {
      std::printf("%8s %8s ", "-", "-");
    }
    std::printf("%7.2f ", f.export_time.median / f.copy_time.median);
    if (f.has_import) {
      std::printf("%7.2f %7.2f %7.2f ", f.check_time.median / f.export_time.median,
                  f.import_time.median / f.floor_time.median,
                  f.import_time.median / f.copy_time.median);
    } else {
      std::printf("%7s %7s %7s ", "-", "-", "-");
    }
    std::printf("%6.1f ", f.export_cli.peak_kib / 1024.0);
    if (f.has_import) {
      std::printf("%6.1f %6.1f %6.2f %6.2f\n", f.check_cli.peak_kib / 1024.0,
                  f.import_cli.peak_kib / 1024.0,
                  PerTagMicros(f.floor_time.median - f.held_time.median, f.tags),
                  PerTagMicros(f.append_time.median, f.tags));
    } else {
      std::printf("%6s %6s %6s %6s\n", "-", "-", "-", "-");
    }
  }
  std::printf(
      "\nexport/check/import: in-process command, median; copy: read TAGNAME.DB, write the CSV's\n"
      "size; c/exp: check over export;\n"
      "floor: open, write record and nextIndex, close, per tag; o/c: what the open and close add\n"
      "per tag over the same writes to a file held open; app: AppendRecord alone, per tag;\n"
      "e/c/i MiB: peak RSS of tavorin-cli"
      " (%.1f MiB for tavorin-cli --version).\n",
      baseline_kib / 1024.0);
}

void WriteCsv(const std::string& path, const std::vector<Figures>& all, long baseline_kib) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) Die("cannot write " + path);
  std::fprintf(
      out,
      "tags,database_bytes,csv_bytes,export_s,export_min_s,copy_s,copy_min_s,"
      "import_s,import_min_s,floor_s,floor_min_s,held_open_s,held_open_min_s,"
      "export_us_per_tag,import_us_per_tag,copy_us_per_tag,floor_us_per_tag,"
      "export_over_copy,import_over_floor,import_over_copy,open_close_us_per_tag,"
      "export_progress_calls,import_progress_calls,export_cli_s,export_cli_peak_kib,"
      "import_cli_s,import_cli_peak_kib,cli_version_peak_kib,append_s,append_us_per_tag,"
      "xlsx_bytes,xlsx_export_s,xlsx_export_csv_s,xlsx_export_over_csv,xlsx_export_cli_peak_kib,"
      "xlsx_import_s,xlsx_import_csv_s,xlsx_import_over_csv,xlsx_import_cli_peak_kib,"
      "check_s,check_min_s,check_over_export,check_cli_s,check_cli_peak_kib\n");
  for (const Figures& f : all) {
    std::fprintf(out, "%lld,%llu,%llu,%.6f,%.6f,%.6f,%.6f,", static_cast<long long>(f.tags),
                 static_cast<unsigned long long>(f.database_bytes),
                 static_cast<unsigned long long>(f.csv_bytes), f.export_time.median,
                 f.export_time.min, f.copy_time.median, f.copy_time.min);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,", f.import_time.median, f.import_time.min,
                   f.floor_time.median, f.floor_time.min, f.held_time.median, f.held_time.min);
    } else {
      std::fprintf(out, ",,,,,,");
    }
    std::fprintf(out, "%.4f,", PerTagMicros(f.export_time.median, f.tags));
    if (f.has_import) {
      std::fprintf(out, "%.4f,", PerTagMicros(f.import_time.median, f.tags));
    } else {
      std::fprintf(out, ",");
    }
    std::fprintf(out, "%.4f,", PerTagMicros(f.copy_time.median, f.tags));
    if (f.has_import) {
      std::fprintf(out, "%.4f,", PerTagMicros(f.floor_time.median, f.tags));
    } else {
      std::fprintf(out, ",");
    }
    std::fprintf(out, "%.3f,", f.export_time.median / f.copy_time.median);
    if (f.has_import) {
      std::fprintf(out, "%.3f,%.3f,%.4f,", f.import_time.median / f.floor_time.median,
                   f.import_time.median / f.copy_time.median,
                   PerTagMicros(f.floor_time.median - f.held_time.median, f.tags));
    } else {
      std::fprintf(out, ",,,");
    }
    std::fprintf(out, "%lld,%lld,%.6f,%ld,", static_cast<long long>(f.export_progress_calls),
                 static_cast<long long>(f.import_progress_calls), f.export_cli.seconds,
                 f.export_cli.peak_kib);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%ld,", f.import_cli.seconds, f.import_cli.peak_kib);
    } else {
      std::fprintf(out, ",,");
    }
    std::fprintf(out, "%ld,", baseline_kib);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%.4f,", f.append_time.median,
                   PerTagMicros(f.append_time.median, f.tags));
    } else {
      std::fprintf(out, ",,");
    }
    std::fprintf(out, "%llu,%.6f,%.6f,%.3f,%ld,", static_cast<unsigned long long>(f.workbook_bytes),
                 f.workbook_export_time.median, f.workbook_export_csv_time.median,
                 f.workbook_export_time.median / f.workbook_export_csv_time.median,
                 f.workbook_export_cli.peak_kib);
    if (f.has_import) {
      std::fprintf(out, "%.6f,%.6f,%.3f,%ld,", f.workbook_import_time.median,
                   f.workbook_import_csv_time.median,
                   f.workbook_import_time.median / f.workbook_import_csv_time.median,
                   f.workbook_import_cli.peak_kib);
      std::fprintf(out, "%.6f,%.6f,%.3f,%.6f,%ld\n", f.check_time.median, f.check_time.min,
                   f.check_time.median / f.export_time.median, f.check_cli.seconds,
                   f.check_cli.peak_kib);
    } else {
      std::fprintf(out, ",,,,,,,,\n");
    }
  }
  std::fclose(out);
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
  int repeats = 5;
  bool keep = false;
  std::string csv_path;
  std::string cli = (std::filesystem::canonical("/proc/self/exe").parent_path() / "tavorin-cli");
  std::string parent = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (auto v = OptionValue(arg, "--sizes")) {
      sizes.clear();
      for (std::size_t pos = 0; pos <= v->size();) {
        std::size_t comma = v->find(',', pos);
        if (comma == std::string::npos) comma = v->size();
        sizes.push_back(std::stoll(v->substr(pos, comma - pos)));
        pos = comma + 1;
      }
    } else if (auto r = OptionValue(arg, "--repeats")) {
      repeats = std::max(1, std::stoi(*r));
    } else if (auto c = OptionValue(arg, "--csv")) {
      csv_path = *c;
    } else if (auto p = OptionValue(arg, "--cli")) {
      cli = *p;
    } else if (arg == "--keep") {
      keep = true;
    } else if (auto d = OptionValue(arg, "--dir")) {
      parent = *d;
    } else {
      Die("usage: tavorin-bench [--sizes=N,N,...] [--repeats=R] [--csv=FILE] [--cli=PATH] "
          "[--dir=DIR] [--keep]");
    }
  }
  for (const std::int64_t n : sizes) {
    if (n < 1 || n > 0x7FFFFFFF - kFirstUserIndex) Die("bad size " + std::to_string(n));
  }
  std::string root_template = parent + "/tavorin-bench-XXXXXX";
  if (::mkdtemp(root_template.data()) == nullptr) Die("cannot make a directory in " + parent);
  const std::string root = root_template;

  const long baseline_kib = RunCli(cli, {"--version"}, root + "/cli.log").peak_kib;
  std::vector<Figures> all;
  for (const std::int64_t n : sizes) {
    std::fprintf(stderr, "tavorin-bench: %lld tags ...\n", static_cast<long long>(n));
    all.push_back(Measure(root, cli, n, repeats, keep));
  }
  if (keep) {
    std::fprintf(stderr, "tavorin-bench: the projects are kept in %s\n", root.c_str());
  } else {
    std::filesystem::remove_all(root);
  }
  PrintTable(all, baseline_kib);
  PrintWorkbookTable(all);
  if (!csv_path.empty()) WriteCsv(csv_path, all, baseline_kib);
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
