// The Win32 file services on a real file system: the contract of every file system, and what
// only Windows does (sharing with other programs, its causes for held files and bad paths,
// directories of any attributes, drive letters).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"
#include "file_services_contract.h"

namespace tavorin {
namespace {

// A fresh directory under the temporary directory, named by its GBK path as the program does.
class WinTempDir {
 public:
  WinTempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            (L"tavorin-test-" + std::to_wstring(random()) + std::to_wstring(random()));
    std::filesystem::create_directories(path_);
  }
  ~WinTempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  WinTempDir(const WinTempDir&) = delete;
  WinTempDir& operator=(const WinTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string gbk() const { return win32::WideToGbk(path_.wstring()).value(); }
  // The GBK path of an entry; `name` is GBK.
  std::string operator/(std::string_view name) const { return gbk() + "\\" + std::string(name); }

 private:
  std::filesystem::path path_;
};

// A handle that another program holds on the file.
struct OtherProgram {
  OtherProgram(const std::filesystem::path& path, DWORD share)
      : handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherProgram() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle;
};

// The real file system in a temporary directory; names are GBK here and UTF-16 on disk.
class Win32Platform final : public NativeEntries {
 public:
  const std::string& directory() const { return directory_; }
  // Root under wine writes any file; tests/win32/run-as-user.sh runs these tests as another user
  // and says so.
  bool MakeReadOnly(std::string_view name) {
    const std::filesystem::path path = Native(name);
    EXPECT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const OtherProgram probe(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (probe.handle == INVALID_HANDLE_VALUE) return true;
    if (::GetEnvironmentVariableW(L"TAVORIN_READ_ONLY_ENFORCED", nullptr, 0) != 0) {
      ADD_FAILURE() << "read-only file written";
    }
    return false;
  }

 private:
  std::filesystem::path Native(std::string_view name) const override {
    return dir_.path() / win32::GbkToWide(name);
  }

  WinTempDir dir_;
  std::string directory_ = dir_.gbk();
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32FileServices, FileServicesContractTest, Win32Platform);

TEST(Win32FileServicesTest, OpenFilesShareEverythingWithOtherPrograms) {
  WinTempDir dir;
  auto file = PlatformFileSystem().Open(dir / "c.bin", OpenMode::kKeep);
  file->Write("ours");
  {
    OtherProgram other(dir.path() / L"c.bin",
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_NE(other.handle, INVALID_HANDLE_VALUE) << ::GetLastError();
  }
  auto reader = PlatformFileSystem().Open(dir / "c.bin", OpenMode::kReadOnly);
  char buffer[4] = {};
  EXPECT_EQ(reader->Read(buffer, sizeof buffer), 4u);
  reader->Close();
  file->Close();
}

TEST(Win32FileServicesTest, FailuresCarryTheirCauseAndPath) {
  WinTempDir dir;
  const OtherProgram holder(dir.path() / L"held.bin", 0);  // no sharing at all
  ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);

  struct Case {
    std::string path;
    OpenMode mode;
    FileCause cause;
  };
  const Case cases[] = {
      {dir / "held.bin", OpenMode::kKeep, FileCause::kSharingViolation},
      {dir / "held.bin", OpenMode::kReadOnly, FileCause::kSharingViolation},
      {dir / "held.bin", OpenMode::kReplace, FileCause::kSharingViolation},
      {dir / "nodir\\x.bin", OpenMode::kKeep, FileCause::kBadPath},
      {dir / "bad\x81", OpenMode::kKeep, FileCause::kBadPath},  // a lead byte without its trail
      {"", OpenMode::kKeep, FileCause::kBadPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), c.path, c.mode), c.cause);
  }
}

TEST(Win32FileServicesTest, AnyExistingDirectoryIsADirectory) {
  WinTempDir dir;
  FileSystem& fs = PlatformFileSystem();
  const std::filesystem::path odd = dir.path() / L"odd";
  std::filesystem::create_directory(odd);
  ::SetFileAttributesW(odd.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

  EXPECT_TRUE(fs.IsDirectory(dir / "odd"));
  EXPECT_TRUE(fs.IsDirectory("C:\\"));
  EXPECT_EQ(fs.path_style().separator, '\\');
  EXPECT_TRUE(fs.path_style().drive_letters);
}

// A device name is no file; a lock file cannot be opened by another program while the lock is
// held.
TEST(Win32FileServicesTest, OnlyDiskFilesAndTheLockSharesNothing) {
  WinTempDir dir;
  EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), "NUL", OpenMode::kReadOnly),
            FileCause::kAccessDenied);
  const std::unique_ptr<FileLock> lock = PlatformFileSystem().Lock(dir / "TAGNAME.LCK");
  ASSERT_NE(lock, nullptr);
  const OtherProgram other(dir.path() / L"TAGNAME.LCK",
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_EQ(other.handle, INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace tavorin
