// The console program killed (SIGKILL) at random moments of its imports and exports of a large
// project: after every kill TAGNAME.DB, and for the export TAGNAME.CSV, must be the old file or
// the new one, byte for byte, and the next command must run as if nothing had happened.
//
//   tavorin-crash-test CLI EXAMPLES_DIR [KILLS_PER_COMMAND]
//
// Without KILLS_PER_COMMAND each command is killed 200 times, or as often as fits in about 40 s
// of its runs (a slower build, such as one with the sanitizers), but at least 30 times.
//
// The moments are drawn from the length of an undisturbed run, half of them over the whole run
// and half around its end, where the new file is swapped in. The seed is printed, and taken from
// TAVORIN_CRASH_SEED when that is set.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "crash test: %s\n", what.c_str());
  std::exit(1);
}

// The whole file in one read (a missing file reads as empty).
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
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
  fs::path target;        // the file the command replaces
  std::string old_bytes;  // the target before the command
  std::string new_bytes;  // the target after an undisturbed run
  double seconds = 0;     // the median undisturbed run
};

// Kills `kills` runs of the command at random moments; fails at the first target that is
// neither the old nor the new file.
void KillRepeatedly(Command& c, int kills, std::mt19937& random) {
  std::uniform_real_distribution<double> whole(0.0, 1.2);
  std::uniform_real_distribution<double> end(0.85, 1.3);
  int old_seen = 0;
  int new_seen = 0;
  for (int k = 0; k < kills; ++k) {
    if (Read(c.target) != c.old_bytes) Write(c.target, c.old_bytes);
    const double at = (k % 2 == 0 ? whole(random) : end(random)) * c.seconds;
    const pid_t pid = Start(c.words);
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string now = Read(c.target);
    if (now == c.old_bytes) {
      ++old_seen;
    } else if (now == c.new_bytes) {
      ++new_seen;
    } else {
      Die(std::string(c.name) + ": killed after " + std::to_string(at) + " s, " +
          c.target.filename().string() + " is neither the old nor the new file (" +
          std::to_string(now.size()) + " bytes)");
    }
  }
  std::printf("%s: %d kills, %d left the old %s, %d the new one (undisturbed run %.3f s)\n", c.name,
              kills, old_seen, c.target.filename().c_str(), new_seen, c.seconds);
  // The kills must have met both sides of the swap, or they tested nothing.
  if (old_seen == 0 || new_seen == 0) Die(std::string(c.name) + ": the kills missed the swap");
  // The next undisturbed run cleans up after the killed ones.
  Write(c.target, c.old_bytes);
  if (!Run(c.words) || Read(c.target) != c.new_bytes) {
    Die(std::string(c.name) + ": the run after the kills failed");
  }
}

double MedianSeconds(const std::vector<std::string>& words, const fs::path& target,
                     const std::string& old_bytes) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    Write(target, old_bytes);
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
  // The kills that fit in the time budget of one command, whose runs last `seconds`.
  const auto kills_for = [&](double seconds) {
    if (given_kills > 0) return given_kills;
    return std::clamp(static_cast<int>(40.0 / (0.9 * seconds + 0.02)), 30, 200);
  };
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("TAVORIN_CRASH_SEED"))
    seed = std::strtoul(given, nullptr, 10);
  std::printf("crash test: seed %u\n", seed);
  std::mt19937 random(seed);

  char dir_template[] = "/tmp/tavorin-crash-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) Die("mkdtemp");
  const fs::path dir = dir_template;
  fs::copy_file(examples / "DEVICE.DRV", dir / "DEVICE.DRV");
  const std::string example_csv = Read(examples / "TAGNAME.CSV");
  // About 20,000 tags: the example's rows over and over.
  std::string large_csv;
  while (large_csv.size() < 5'500'000) large_csv += example_csv;

  const std::vector<std::string> import{cli, "import", "--yes", dir.string()};
  const std::vector<std::string> export_words{cli, "export", dir.string()};
  Write(dir / "TAGNAME.CSV", example_csv);
  if (!Run(import)) Die("the import of the example failed");
  Command import_command{"import", import, dir / "TAGNAME.DB", Read(dir / "TAGNAME.DB"), {}};
  Write(dir / "TAGNAME.CSV", large_csv);
  if (!Run(import)) Die("the import of the large CSV failed");
  import_command.new_bytes = Read(dir / "TAGNAME.DB");
  import_command.seconds = MedianSeconds(import, import_command.target, import_command.old_bytes);

  // The export of the large database over the example's CSV.
  Command export_command{"export", export_words, dir / "TAGNAME.CSV", example_csv, {}};
  Write(dir / "TAGNAME.DB", import_command.new_bytes);
  if (!Run(export_words)) Die("the export failed");
  export_command.new_bytes = Read(dir / "TAGNAME.CSV");
  export_command.seconds = MedianSeconds(export_words, export_command.target, example_csv);

  Write(dir / "TAGNAME.CSV", large_csv);
  KillRepeatedly(import_command, kills_for(import_command.seconds), random);
  Write(dir / "TAGNAME.DB", import_command.new_bytes);
  KillRepeatedly(export_command, kills_for(export_command.seconds), random);

  // Nothing of the killed runs is left once a command has run to its end.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected{"DEVICE.DRV", "TAGNAME.BAK", "TAGNAME.CSV", "TAGNAME.DB"};
  if (names != expected) {
    std::string listed;
    for (const std::string& name : names) listed += " " + name;
    Die("the project directory holds" + listed);
  }
  fs::remove_all(dir);
  std::printf("crash test: passed\n");
  return 0;
}
