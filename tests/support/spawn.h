// Starting a program as the tests and the benchmark run the console program: from its path, with
// no shell between, its input from /dev/null and both output streams into one file. POSIX only.
#ifndef TAVORIN_TESTS_SUPPORT_SPAWN_H_
#define TAVORIN_TESTS_SUPPORT_SPAWN_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

extern char** environ;

namespace tavorin {

// Starts `words` (the program's path, then its arguments) with stdout and stderr written to
// `output`, which is created or emptied ("/dev/null" drops them). Gives the child's pid, or -1
// when it could not be started.
inline pid_t SpawnProgram(const std::vector<std::string>& words, const std::string& output) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (argv[0] == nullptr ||
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_SPAWN_H_
