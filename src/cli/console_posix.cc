#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/console.h"

namespace tavorin::console {
namespace {

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void WriteStdout(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void WriteStderr(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a question waiting at the terminal ends; the file seam repeats what EINTR
  // cut short. SA_RESETHAND: a second Ctrl+C ends the program.
  action.sa_flags = SA_RESETHAND;
  // A request to end from elsewhere (kill, a closed terminal) stops the command as Ctrl+C does:
  // nothing changed and nothing left behind, the lock file included.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A file grown past the size limit of the process (ulimit -f) fails its write with EFBIG,
  // reported as a full disk and cleaned up, instead of ending the program where it stands.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool Interrupted() { return interrupted != 0; }

}  // namespace tavorin::console
