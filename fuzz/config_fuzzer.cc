// ReadConfig and LoadConfig on an arbitrary TAVORIN.CFG: a file with a valid signature gives the
// path field up to its NUL (at most 255 bytes), any other file gives nothing to ReadConfig and is
// rewritten by LoadConfig with the default directory; the file is never shortened.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/project.h"
#include "fuzz_checks.h"
#include "support/memory_file_system.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kStartup[] = "/s";
constexpr char kConfig[] = "/s/TAVORIN.CFG";

void Run(const std::string& file) {
  SignatureBlock signature{};
  std::memcpy(signature.data(), file.data(), std::min(file.size(), signature.size()));
  const bool valid = file.size() >= kSignatureComparedBytes && IsValidSignature(signature);
  std::optional<std::string> expected;
  if (valid) {
    const std::string field =
        file.size() <= kSignatureSize ? std::string() : file.substr(kSignatureSize, 255);
    expected = field.substr(0, field.find('\0'));
  }

  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.AddDirectory(kStartup);
  fs.SetFile(kConfig, file);
  const std::optional<std::string> read = ReadConfig(fs, kStartup);
  FUZZ_CHECK(read == expected);
  FUZZ_CHECK(*fs.FileBytes(kConfig) == file);

  const std::string loaded = LoadConfig(fs, kStartup);
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(loaded == (valid ? *expected : std::string(DefaultProjectDirectory())));
  const std::string& after = *fs.FileBytes(kConfig);
  FUZZ_CHECK(after.size() >= file.size());
  FUZZ_CHECK(after.size() >= (valid ? file.size() : kConfigFileSize));
  if (valid) FUZZ_CHECK(after == file);
  FUZZ_CHECK(ReadConfig(fs, kStartup) == loaded);
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorin::Run(tavorin::Bytes(data, size));
  return 0;
}
