// tavorin-floor: the plain work beneath a conversion, as a program of its own, so that its runs
// can be timed the way the console program's are (under wine too, start-up and all):
//
//   tavorin-floor copy IN OUT SIZE   reads the whole of IN and writes SIZE bytes, flushed to the
//                                    disk: the bytes read, then, when OUT is the longer, the
//                                    buffer again as the last reads left it
//   tavorin-floor read FILE...       reads every FILE to its end
//
// Both go through one buffer of 64 KiB, as the benchmark's own copy does.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kBuffer = 64 * 1024;
char buffer[kBuffer];

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "tavorin-floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::FILE* OpenOrDie(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) Die(path);
  std::setvbuf(file, nullptr, _IONBF, 0);  // the reads and writes go straight to the system
  return file;
}

// The bytes read, and the most that one read gave.
std::size_t ReadAll(std::FILE* in, std::FILE* out, std::uint64_t& left) {
  std::size_t filled = 0;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, kBuffer, in);
    if (n == 0) {
      if (std::ferror(in)) Die("read");
      return filled;
    }
    filled = std::max(filled, n);
    if (out == nullptr) continue;
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, n));
    if (std::fwrite(buffer, 1, part, out) != part) Die("write");
    left -= part;
  }
}

void Flush(std::FILE* out) {
#ifdef _WIN32
  const int failed = ::_commit(::_fileno(out));
#else
  const int failed = ::fsync(::fileno(out));
#endif
  if (failed != 0) Die("flush");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "copy" && argc == 5) {
    std::FILE* in = OpenOrDie(argv[2], "rb");
    std::FILE* out = OpenOrDie(argv[3], "wb");
    std::uint64_t left = std::strtoull(argv[4], nullptr, 10);
    const std::size_t filled = ReadAll(in, out, left);
    while (left > 0 && filled > 0) {
      const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, filled));
      if (std::fwrite(buffer, 1, part, out) != part) Die("write");
      left -= part;
    }
    Flush(out);
    std::fclose(in);
    std::fclose(out);
    return 0;
  }
  if (command == "read" && argc > 2) {
    for (int i = 2; i < argc; ++i) {
      std::FILE* in = OpenOrDie(argv[i], "rb");
      std::uint64_t none = 0;
      ReadAll(in, nullptr, none);
      std::fclose(in);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: tavorin-floor copy IN OUT SIZE | tavorin-floor read FILE...\n");
  return 2;
}
