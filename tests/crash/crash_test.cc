// The console program killed (SIGKILL) at random moments of its imports, exports and restores of a
// large project: after every kill TAGNAME.DB and TAGNAME.BAK, and for the exports TAGNAME.CSV or
// TAGNAME.XLSX, must each be the old file or the new one, byte for byte; and when the kill left a
// replacement unfinished, the next command that takes the lock (a restore answered No, here)
// finishes or undoes it, so that the files are then all the old ones or all the new ones. The
// commands: the import of a CSV, the export to CSV, the restore, the export to a workbook, the
// import of a workbook and the merge of a CSV.
//
//   tavorin-crash-test CLI EXAMPLES_DIR [KILLS_PER_COMMAND]
//
// Without KILLS_PER_COMMAND the commands share 300 kills, as many of them as fit in the command's
// share of a 60 s clock, but at least 8 for each. The clock counts all that a kill costs (the run
// up to the kill, the kill itself, the checks of the files, the command that finishes what the
// kill left, and putting the old files back), so that a native build makes its kills well inside
// its share, a slower one (the sanitizers) fewer, and a loaded machine fewer again instead of
// running into the test's timeout.
//
// The moments are drawn from the length of an undisturbed run, half of them over the whole run
// and half around its end, where the new file is swapped in; when they all left the same file, a
// few more from a wider window look for the other. The seed is printed, and taken from
// TAVORIN_CRASH_SEED when that is set.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/file_services.h"
#include "base/packed_file.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "crash test: %s\n", what.c_str());
  std::exit(1);
}

pid_t Start(const std::vector<std::string>& words) {
  const pid_t pid = tavorin::SpawnProgram(words, "/dev/null");
  if (pid < 0) Die("cannot start " + words[0]);
  return pid;
}

// Runs the command to its end; true when it was done (the example's rows repeated give warnings
// of names used twice: exit status 3).
bool Run(const std::vector<std::string>& words) {
  int status = 0;
  if (::waitpid(Start(words), &status, 0) < 0) Die("waitpid");
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// A file of the project that a command replaces, before the command and after an undisturbed run.
struct Tracked {
  std::string name;
  std::string old_bytes;
  std::string new_bytes;
};

struct Command {
  const char* name;
  std::vector<std::string> words;
  // The files that the command replaces, the first the one whose swap the kills look for.
  std::vector<Tracked> files;
  double seconds = 0;  // the median undisturbed run
};

// What a replacement of TAGNAME.DB leaves while it is under way.
const char* const kUnfinished[] = {"TAGNAME.NEW", "TAGNAME.SWP", "TAGNAME.OLD"};

// For each file of the command, whether it is the old one (else it is the new one). Fails when
// one is neither.
std::vector<bool> OldFiles(const tavorin::TempDir& dir, const Command& c, const std::string& when) {
  std::vector<bool> old_files;
  for (const Tracked& t : c.files) {
    const std::string now = dir.Read(t.name);
    if (now != t.old_bytes && now != t.new_bytes) {
      Die(std::string(c.name) + ": " + when + ", " + t.name +
          " is neither the old nor the new file (" + std::to_string(now.size()) + " bytes)");
    }
    old_files.push_back(now == t.old_bytes);
  }
  return old_files;
}

bool All(const std::vector<bool>& values, bool value) {
  return std::all_of(values.begin(), values.end(), [&](bool v) { return v == value; });
}

// Puts back the old files that `old_files` does not mark as old, each under a name of its own (a
// file can have a second name while a replacement is under way, which writing in place would
// change too).
void PutOldFiles(const tavorin::TempDir& dir, const Command& c,
                 const std::vector<bool>& old_files) {
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    if (old_files[i]) continue;
    fs::remove(dir.path() / c.files[i].name);
    dir.Write(c.files[i].name, c.files[i].old_bytes);
  }
}

// Kills a run of the command `at` seconds after its start, checks what it left, and has the next
// command finish what it left unfinished; true when it left the old main file, false when the new
// one. `old_files` says which files are the old ones before, and then after. Fails when a file is
// neither the old nor the new one, or when the next command leaves the old and the new mixed.
bool KilledBeforeTheSwap(const tavorin::TempDir& dir, const Command& c,
                         const std::vector<std::string>& next, double at,
                         std::vector<bool>& old_files, int& finished) {
  PutOldFiles(dir, c, old_files);
  const pid_t pid = Start(c.words);
  std::this_thread::sleep_for(std::chrono::duration<double>(at));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string when = "killed after " + std::to_string(at) + " s";
  old_files = OldFiles(dir, c, when);
  const bool before_the_swap = old_files.front();
  bool unfinished = !All(old_files, true) && !All(old_files, false);
  for (const char* name : kUnfinished) unfinished = unfinished || fs::exists(dir.path() / name);
  if (unfinished) {
    ++finished;
    Run(next);
    old_files = OldFiles(dir, c, when + " and the next command run");
    if (!All(old_files, true) && !All(old_files, false)) {
      Die(std::string(c.name) + ": " + when + ", the next command left the old and new mixed");
    }
    for (const char* name : kUnfinished) {
      if (fs::exists(dir.path() / name)) {
        Die(std::string(c.name) + ": " + when + ", the next command left " + name);
      }
    }
  }
  return before_the_swap;
}

// The further kills, at most, for a side of the swap that the planned ones never met.
constexpr int kExtraKills = 20;

// How many kills a command gets: `least` whatever the clock says, then more while its `seconds`
// last, up to `most`.
struct KillBudget {
  int least;
  int most;
  double seconds;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Kills runs of the command at random moments, as many as the budget gives; fails at the first
// file that is neither the old nor the new one.
void KillRepeatedly(const tavorin::TempDir& dir, const Command& c,
                    const std::vector<std::string>& next, const KillBudget& budget,
                    std::mt19937& random) {
  std::uniform_real_distribution<double> whole(0.0, 1.2);
  std::uniform_real_distribution<double> end(0.85, 1.3);
  const auto start = Clock::now();
  int old_seen = 0;
  int new_seen = 0;
  int finished = 0;
  std::vector<bool> old_files(c.files.size(), false);
  int kills = 0;
  for (; kills < budget.most && (kills < budget.least || SecondsSince(start) < budget.seconds);
       ++kills) {
    const double at = (kills % 2 == 0 ? whole(random) : end(random)) * c.seconds;
    ++(KilledBeforeTheSwap(dir, c, next, at, old_files, finished) ? old_seen : new_seen);
  }
  // The kills must have met both sides of the swap, or they tested nothing. A busy machine can
  // make the runs slower or faster than the undisturbed ones, so that every kill fell on one
  // side: a few more, from a wider window on the side not yet met (the first tenth of the run for
  // the old file, up to twice its length for the new one), before that is a failure.
  std::uniform_real_distribution<double> early(0.0, 0.1);
  std::uniform_real_distribution<double> late(1.0, 2.0);
  int extra = 0;
  for (; extra < kExtraKills && (old_seen == 0 || new_seen == 0); ++extra) {
    const double at = (old_seen == 0 ? early(random) : late(random)) * c.seconds;
    ++(KilledBeforeTheSwap(dir, c, next, at, old_files, finished) ? old_seen : new_seen);
  }
  std::printf(
      "%s: %d kills (%d more for a side not yet met) in %.1f s, %d left the old %s, %d the new "
      "one, %d left work that the next command finished or undid (undisturbed run %.3f s)\n",
      c.name, kills + extra, extra, SecondsSince(start), old_seen, c.files.front().name.c_str(),
      new_seen, finished, c.seconds);
  if (old_seen == 0 || new_seen == 0) Die(std::string(c.name) + ": the kills missed the swap");
  // The next undisturbed run cleans up after the killed ones.
  PutOldFiles(dir, c, old_files);
  if (!Run(c.words) || !All(OldFiles(dir, c, "after the run that followed the kills"), false)) {
    Die(std::string(c.name) + ": the run after the kills failed");
  }
}

// Measures the command from its old files and leaves its new ones, which it records.
void Measure(const tavorin::TempDir& dir, Command& c) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    PutOldFiles(dir, c, std::vector<bool>(c.files.size(), false));
    const auto start = Clock::now();
    if (!Run(c.words)) Die(std::string(c.name) + ": an undisturbed run failed");
    times.push_back(SecondsSince(start));
    for (Tracked& t : c.files) {
      const std::string now = dir.Read(t.name);
      if (i > 0 && now != t.new_bytes) Die(std::string(c.name) + ": two runs gave two files");
      t.new_bytes = now;
    }
  }
  std::sort(times.begin(), times.end());
  c.seconds = times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Die("usage: tavorin-crash-test CLI EXAMPLES_DIR [KILLS_PER_COMMAND]");
  const std::string cli = fs::absolute(argv[1]);
  const fs::path examples = argv[2];
  const int given_kills = argc > 3 ? std::max(2, std::atoi(argv[3])) : 0;
  const auto test_start = Clock::now();
  // The kills and their clock, shared evenly by the commands.
  constexpr double kKillSeconds = 60.0;
  constexpr int kKills = 300;
  constexpr int kCommands = 6;
  const KillBudget budget = given_kills > 0
                                ? KillBudget{given_kills, given_kills, 0.0}
                                : KillBudget{8, kKills / kCommands, kKillSeconds / kCommands};
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("TAVORIN_CRASH_SEED"))
    seed = std::strtoul(given, nullptr, 10);
  std::printf("crash test: seed %u\n", seed);
  std::mt19937 random(seed);

  // The project; left behind when the test fails, for a look at it.
  const tavorin::TempDir dir;
  fs::copy_file(examples / "DEVICE.DRV", dir.path() / "DEVICE.DRV");
  fs::copy_file(examples / "TAGNAME.CSV", dir.path() / "TAGNAME.CSV");
  const std::string example_csv = dir.Read("TAGNAME.CSV");
  // About 20,000 tags, the example's rows over and over, for the CSV and the restore; about a
  // quarter of that for the workbook, whose reading and writing take longer.
  std::string large_csv;
  while (large_csv.size() < 5'500'000) large_csv += example_csv;
  std::string medium_csv;
  while (medium_csv.size() < 1'400'000) medium_csv += example_csv;
  // For the merge, which takes every name once: the example's rows, then copies of its tag rows
  // under names of their own (NAME_2, NAME_3, ...), about 10,000 tags.
  std::string merge_csv = example_csv;
  for (int copy = 2; merge_csv.size() < 2'800'000; ++copy) {
    for (std::size_t begin = 0; begin < example_csv.size();) {
      const std::size_t end = example_csv.find('\n', begin) + 1;
      const std::string line = example_csv.substr(begin, end - begin);
      begin = end;
      const std::size_t comma = line.find(',');
      // A header row's second column is the header 变量类型 (GBK).
      if (line.compare(comma + 1, 8, "\xB1\xE4\xC1\xBF\xC0\xE0\xD0\xCD") == 0) continue;
      merge_csv += line.substr(0, comma) + "_" + std::to_string(copy) + line.substr(comma);
    }
  }

  const std::string project = dir.path().string();
  const std::vector<std::string> import{cli, "import", "--yes", project};
  const std::vector<std::string> export_csv{cli, "export", project};
  const std::vector<std::string> export_workbook{cli, "export", "--format", "xlsx", project};
  const std::vector<std::string> import_workbook{cli,        "import", "--yes",
                                                 "--format", "xlsx",   project};
  const std::vector<std::string> restore{cli, "restore", "--yes", project};
  const std::vector<std::string> merge{cli, "import", "--merge", "--yes", project};
  // A command that takes the lock and changes nothing: a restore that the missing terminal
  // answers No.
  const std::vector<std::string> next{cli, "restore", project};

  // The small database of the example, the medium and the large one, and the workbook of the
  // small one.
  if (!Run(import)) Die("the import of the example failed");
  const std::string small_db = dir.Read("TAGNAME.DB");
  if (!Run(export_workbook)) Die("the export of the example to a workbook failed");
  const std::string small_workbook = dir.Read("TAGNAME.XLSX");
  dir.Write("TAGNAME.CSV", medium_csv);
  if (!Run(import)) Die("the import of the medium CSV failed");
  const std::string medium_db = dir.Read("TAGNAME.DB");
  dir.Write("TAGNAME.CSV", large_csv);
  if (!Run(import)) Die("the import of the large CSV failed");
  const std::string large_db = dir.Read("TAGNAME.DB");

  // Each command from the small database with a larger one as its backup, or from a larger
  // database: the files it writes are large.
  Command import_command{
      "import", import, {{"TAGNAME.DB", small_db, {}}, {"TAGNAME.BAK", large_db, {}}}};
  Command restore_command{
      "restore", restore, {{"TAGNAME.DB", small_db, {}}, {"TAGNAME.BAK", large_db, {}}}};
  Command export_command{"export", export_csv, {{"TAGNAME.CSV", example_csv, {}}}};
  Command workbook_export{
      "workbook_export", export_workbook, {{"TAGNAME.XLSX", small_workbook, {}}}};
  Command workbook_import{"workbook_import",
                          import_workbook,
                          {{"TAGNAME.DB", small_db, {}}, {"TAGNAME.BAK", medium_db, {}}}};
  Command merge_command{
      "merge", merge, {{"TAGNAME.DB", small_db, {}}, {"TAGNAME.BAK", large_db, {}}}};
  const auto database = [&](const std::string& bytes) {
    fs::remove(dir.path() / "TAGNAME.DB");
    dir.Write("TAGNAME.DB", bytes);
  };
  Measure(dir, import_command);
  Measure(dir, restore_command);
  database(large_db);
  Measure(dir, export_command);
  database(medium_db);
  Measure(dir, workbook_export);  // leaves the medium workbook, which the import reads
  Measure(dir, workbook_import);
  dir.Write("TAGNAME.CSV", merge_csv);
  Measure(dir, merge_command);
  dir.Write("TAGNAME.CSV", large_csv);  // which the import reads

  KillRepeatedly(dir, import_command, next, budget, random);
  KillRepeatedly(dir, restore_command, next, budget, random);
  database(large_db);
  KillRepeatedly(dir, export_command, next, budget, random);
  database(medium_db);
  KillRepeatedly(dir, workbook_export, next, budget, random);
  KillRepeatedly(dir, workbook_import, next, budget, random);
  dir.Write("TAGNAME.CSV", merge_csv);
  KillRepeatedly(dir, merge_command, next, budget, random);

  // Nothing of the killed runs is left once a command has run to its end.
  std::vector<std::string> names;
  // The older generations of TAGNAME.DB (TAGNAME.B02 and on) are the project's own.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    if (name.size() == 11 && name.starts_with("TAGNAME.B") && name != "TAGNAME.BAK") {
      // A packed generation, which every kill leaves whole.
      if (!tavorin::UnpackFile(tavorin::PlatformFileSystem(), entry.path().string(),
                               [](const char*, std::size_t) {})) {
        Die("the generation " + name + " is damaged");
      }
      continue;
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // TAGNAME.GEN, the stamp of TAGNAME.BAK, is the project's own too.
  const std::vector<std::string> expected{"DEVICE.DRV", "TAGNAME.BAK", "TAGNAME.CSV",
                                          "TAGNAME.DB", "TAGNAME.GEN", "TAGNAME.XLSX"};
  if (names != expected) {
    std::string listed;
    for (const std::string& name : names) listed += " " + name;
    Die("the project directory holds" + listed);
  }
  std::printf("crash test: passed in %.1f s\n", SecondsSince(test_start));
  return 0;
}
