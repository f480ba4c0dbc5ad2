// The console of the platform: arguments, the standard streams and the terminal, with texts in
// UTF-8 on this side (console_posix.cc, console_win32.cc).
#ifndef TAVORIN_CLI_CONSOLE_H_
#define TAVORIN_CLI_CONSOLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::console {

// The program's arguments after its name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

void WriteStdout(std::string_view utf8);
void WriteStderr(std::string_view utf8);

bool StdinIsTerminal();
bool StderrIsTerminal();

// One line typed at the terminal, without its line end; nullopt at the end of input, and when
// Ctrl+C interrupts the reading.
std::optional<std::string> ReadLine();

// From now on, Ctrl+C (SIGINT, and SIGTERM and SIGHUP alike; on Windows the console's Ctrl+C and
// Ctrl+Break) only asks the running command to stop, which Interrupted() then tells; a second one
// ends the program at once. On POSIX, SIGXFSZ is ignored: a write past the file size limit fails
// as a full disk does.
void WatchInterrupt();
bool Interrupted();

}  // namespace tavorin::console

#endif  // TAVORIN_CLI_CONSOLE_H_
