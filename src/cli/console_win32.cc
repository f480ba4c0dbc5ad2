// The Windows console: arguments come from the UTF-16 command line, and texts go to a console
// through WriteConsoleW, so that Chinese shows whatever the console's code page; output that is
// redirected to a file or a pipe is UTF-8.
#include <windows.h>

#include <atomic>
#include <iostream>

#include "base/wide_text.h"
#include "cli/console.h"

namespace tavorin::console {
namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own that the console starts. TRUE: handled, the program goes on; a
// second Ctrl+C falls through to the default handler, which ends the program.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return interrupted.exchange(true) ? FALSE : TRUE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Hands `size` units of `data` to `write` in pieces of at most `piece` units; `write` returns
// how many it wrote, 0 when it failed, which ends the writing.
template <typename Unit, typename WriteSome>
void WriteInPieces(const Unit* data, std::size_t size, std::size_t piece, WriteSome write) {
  for (std::size_t done = 0; done < size;) {
    const DWORD n =
        write(data + done, static_cast<DWORD>(size - done < piece ? size - done : piece));
    if (n == 0) return;
    done += n;
  }
}

void Write(DWORD which, std::string_view utf8) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (IsConsole(handle)) {
    const std::wstring wide = win32::Utf8ToWide(utf8);
    WriteInPieces(wide.data(), wide.size(), 8192, [handle](const wchar_t* units, DWORD count) {
      DWORD n = 0;
      return ::WriteConsoleW(handle, units, count, &n, nullptr) ? n : DWORD{0};
    });
    return;
  }
  WriteInPieces(utf8.data(), utf8.size(), 65536, [handle](const char* bytes, DWORD count) {
    DWORD n = 0;
    return ::WriteFile(handle, bytes, count, &n, nullptr) ? n : DWORD{0};
  });
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  for (const std::wstring& arg : win32::SplitCommandLine(::GetCommandLineW())) {
    args.push_back(win32::WideToUtf8(arg));
  }
  return args;
}

void WriteStdout(std::string_view utf8) { Write(STD_OUTPUT_HANDLE, utf8); }
void WriteStderr(std::string_view utf8) { Write(STD_ERROR_HANDLE, utf8); }

bool StdinIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }
bool StderrIsTerminal() { return IsConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

std::optional<std::string> ReadLine() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) {
    std::wstring line;
    wchar_t buffer[256];
    for (;;) {
      DWORD n = 0;
      if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &n, nullptr) ||
          n == 0) {
        if (line.empty()) return std::nullopt;
        break;
      }
      line.append(buffer, n);
      if (line.back() == L'\n') break;
    }
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return win32::WideToUtf8(line);
  }
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WatchInterrupt() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

bool Interrupted() { return interrupted.load(); }

}  // namespace tavorin::console
