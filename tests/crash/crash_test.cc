// The console program killed (SIGKILL) at random moments of its imports and exports of a large
// project: after every kill TAGNAME.DB, and for the export TAGNAME.CSV, must be the old file or
// the new one, byte for byte, and the next command must run as if nothing had happened.
//
//   tavorin-crash-test CLI EXAMPLES_DIR [KILLS_PER_COMMAND]
//
// Without KILLS_PER_COMMAND each command is killed up to 200 times, as often as fits in its share
// of a 60 s clock, but at least 12 times. The clock counts all that a kill costs (the run up to the
// kill, the kill itself, the checks of the files and putting the old file back), so that a native
// build makes its 200 kills well inside its share, a slower one (the sanitizers) fewer, and a
// loaded machine fewer again instead of running into the test's timeout.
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

struct Command {
  const char* name;
  std::vector<std::string> words;
  std::string target;     // the file of the project that the command replaces
  std::string old_bytes;  // the target before the command
  std::string new_bytes;  // the target after an undisturbed run
  double seconds = 0;     // the median undisturbed run
};

// Kills a run of the command `at` seconds after its start; true when it left the old target,
// false when the new one. Fails when the target is neither.
bool KilledBeforeTheSwap(const tavorin::TempDir& dir, const Command& c, double at) {
  if (dir.Read(c.target) != c.old_bytes) dir.Write(c.target, c.old_bytes);
  const pid_t pid = Start(c.words);
  std::this_thread::sleep_for(std::chrono::duration<double>(at));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string now = dir.Read(c.target);
  if (now == c.old_bytes) return true;
  if (now == c.new_bytes) return false;
  Die(std::string(c.name) + ": killed after " + std::to_string(at) + " s, " + c.target +
      " is neither the old nor the new file (" + std::to_string(now.size()) + " bytes)");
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
// target that is neither the old nor the new file.
void KillRepeatedly(const tavorin::TempDir& dir, const Command& c, const KillBudget& budget,
                    std::mt19937& random) {
  std::uniform_real_distribution<double> whole(0.0, 1.2);
  std::uniform_real_distribution<double> end(0.85, 1.3);
  const auto start = Clock::now();
  int old_seen = 0;
  int new_seen = 0;
  int kills = 0;
  for (; kills < budget.most && (kills < budget.least || SecondsSince(start) < budget.seconds);
       ++kills) {
    const double at = (kills % 2 == 0 ? whole(random) : end(random)) * c.seconds;
    ++(KilledBeforeTheSwap(dir, c, at) ? old_seen : new_seen);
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
    ++(KilledBeforeTheSwap(dir, c, at) ? old_seen : new_seen);
  }
  std::printf(
      "%s: %d kills (%d more for a side not yet met) in %.1f s, %d left the old %s, %d the new "
      "one (undisturbed run %.3f s)\n",
      c.name, kills + extra, extra, SecondsSince(start), old_seen, c.target.c_str(), new_seen,
      c.seconds);
  if (old_seen == 0 || new_seen == 0) Die(std::string(c.name) + ": the kills missed the swap");
  // The next undisturbed run cleans up after the killed ones.
  dir.Write(c.target, c.old_bytes);
  if (!Run(c.words) || dir.Read(c.target) != c.new_bytes) {
    Die(std::string(c.name) + ": the run after the kills failed");
  }
}

double MedianSeconds(const tavorin::TempDir& dir, const std::vector<std::string>& words,
                     const std::string& target, const std::string& old_bytes) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    dir.Write(target, old_bytes);
    const auto start = Clock::now();
    if (!Run(words)) Die("an undisturbed run failed");
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Die("usage: tavorin-crash-test CLI EXAMPLES_DIR [KILLS_PER_COMMAND]");
  const std::string cli = fs::absolute(argv[1]);
  const fs::path examples = argv[2];
  const int given_kills = argc > 3 ? std::max(2, std::atoi(argv[3])) : 0;
  const auto test_start = Clock::now();
  // The kills' clock, shared evenly by the commands.
  constexpr double kKillSeconds = 60.0;
  constexpr int kCommands = 2;
  const KillBudget budget = given_kills > 0 ? KillBudget{given_kills, given_kills, 0.0}
                                            : KillBudget{12, 200, kKillSeconds / kCommands};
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
  // About 20,000 tags: the example's rows over and over.
  std::string large_csv;
  while (large_csv.size() < 5'500'000) large_csv += example_csv;

  const std::vector<std::string> import{cli, "import", "--yes", dir.path().string()};
  const std::vector<std::string> export_words{cli, "export", dir.path().string()};
  if (!Run(import)) Die("the import of the example failed");
  Command import_command{"import", import, "TAGNAME.DB", dir.Read("TAGNAME.DB"), {}};
  dir.Write("TAGNAME.CSV", large_csv);
  if (!Run(import)) Die("the import of the large CSV failed");
  import_command.new_bytes = dir.Read("TAGNAME.DB");
  import_command.seconds =
      MedianSeconds(dir, import, import_command.target, import_command.old_bytes);

  // The export of the large database over the example's CSV.
  Command export_command{"export", export_words, "TAGNAME.CSV", example_csv, {}};
  dir.Write("TAGNAME.DB", import_command.new_bytes);
  if (!Run(export_words)) Die("the export failed");
  export_command.new_bytes = dir.Read("TAGNAME.CSV");
  export_command.seconds = MedianSeconds(dir, export_words, export_command.target, example_csv);

  dir.Write("TAGNAME.CSV", large_csv);
  KillRepeatedly(dir, import_command, budget, random);
  dir.Write("TAGNAME.DB", import_command.new_bytes);
  KillRepeatedly(dir, export_command, budget, random);

  // Nothing of the killed runs is left once a command has run to its end.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected{"DEVICE.DRV", "TAGNAME.BAK", "TAGNAME.CSV", "TAGNAME.DB"};
  if (names != expected) {
    std::string listed;
    for (const std::string& name : names) listed += " " + name;
    Die("the project directory holds" + listed);
  }
  std::printf("crash test: passed in %.1f s\n", SecondsSince(test_start));
  return 0;
}
