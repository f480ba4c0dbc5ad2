// The Win32 file services on a real file system: sharing, read-only files, Chinese paths and
// the mapping of Windows errors to the causes the user reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"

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

  std::string Read(const std::wstring& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path path_;
};

FileCause CauseOfOpen(const std::string& path, OpenMode mode) {
  try {
    PlatformFileSystem().Open(path, mode);
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), path);
    return error.cause();
  }
  ADD_FAILURE() << "opened " << path;
  return FileCause::kGeneric;
}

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

TEST(Win32FileServicesTest, ModesCreateKeepEmptyAndReadOnly) {
  WinTempDir dir;
  FileSystem& fs = PlatformFileSystem();
  EXPECT_EQ(CauseOfOpen(dir / "a.bin", OpenMode::kReadOnly), FileCause::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"a.bin"));
  {
    auto file = fs.Open(dir / "a.bin", OpenMode::kKeep);
    EXPECT_EQ(file->Length(), 0u);
    file->Write("hello");
    file->Close();
  }
  fs.Open(dir / "a.bin", OpenMode::kKeep)->Close();
  EXPECT_EQ(dir.Read(L"a.bin"), "hello");
  {
    auto file = fs.Open(dir / "a.bin", OpenMode::kReadOnly);
    char buffer[8] = "xxxxxxx";
    file->Seek(3);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 7), "loxxxxx");
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
    EXPECT_THROW(file->Write("x"), FileError);
  }
  fs.Open(dir / "a.bin", OpenMode::kReplace)->Close();
  EXPECT_EQ(dir.Read(L"a.bin"), "");
}

TEST(Win32FileServicesTest, SetLengthGrowsWithZerosCutsAndKeepsThePosition) {
  WinTempDir dir;
  auto file = PlatformFileSystem().Open(dir / "b.bin", OpenMode::kKeep);
  file->Write("abc");
  file->SetLength(6);
  EXPECT_EQ(file->Length(), 6u);
  file->Write("d");  // still at offset 3
  file->SetLength(5);
  file->Close();
  EXPECT_EQ(dir.Read(L"b.bin"), std::string("abcd\0", 5));
}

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
  std::filesystem::create_directory(dir.path() / L"sub");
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
      {dir / "sub", OpenMode::kKeep, FileCause::kAccessDenied},
      {dir / "nodir\\x.bin", OpenMode::kKeep, FileCause::kBadPath},
      {dir / "bad\x81", OpenMode::kKeep, FileCause::kBadPath},  // a lead byte without its trail
      {"", OpenMode::kKeep, FileCause::kBadPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CauseOfOpen(c.path, c.mode), c.cause);
  }

  const FileError error(FileCause::kSharingViolation, dir / "held.bin");
  EXPECT_EQ(error.message(),
            "在存取 "_gbk.data() + (dir / "held.bin") + " 时发生共享违例。"_gbk.data());
}

TEST(Win32FileServicesTest, ReadOnlyFilesAreOnlyRead) {
  WinTempDir dir;
  std::ofstream(dir.path() / L"ro.bin") << "x";
  const std::filesystem::path ro = dir.path() / L"ro.bin";
  ASSERT_TRUE(::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    // Root under wine writes any file; tests/win32/run-as-user.sh runs this test as another user
    // and says so.
    const OtherProgram probe(ro, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (probe.handle != INVALID_HANDLE_VALUE) {
      if (::GetEnvironmentVariableW(L"TAVORIN_READ_ONLY_ENFORCED", nullptr, 0) != 0) {
        FAIL() << "read-only file written";
      }
      GTEST_SKIP() << "read-only files are writable here";
    }
  }
  EXPECT_EQ(CauseOfOpen(dir / "ro.bin", OpenMode::kKeep), FileCause::kAccessDenied);
  EXPECT_EQ(CauseOfOpen(dir / "ro.bin", OpenMode::kReplace), FileCause::kAccessDenied);
  EXPECT_EQ(dir.Read(L"ro.bin"), "x");
  auto file = PlatformFileSystem().Open(dir / "ro.bin", OpenMode::kReadOnly);
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'x');
}

TEST(Win32FileServicesTest, GbkPathsNameUnicodeFiles) {
  WinTempDir dir;
  FileSystem& fs = PlatformFileSystem();
  const std::string sub = dir / "新工程"_gbk;
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() / L"新工程"));
  EXPECT_TRUE(fs.IsDirectory(sub));
  fs.Open(sub + "\\" + std::string("温度.csv"_gbk), OpenMode::kKeep)->Close();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / L"新工程" / L"温度.csv"));
  EXPECT_TRUE(fs.Exists(sub + "\\" + std::string("温度.csv"_gbk)));

  fs.Replace(sub + "\\" + std::string("温度.csv"_gbk), sub + "\\TAGNAME.CSV");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"新工程" / L"温度.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / L"新工程" / L"TAGNAME.CSV"));
  fs.Remove(sub + "\\TAGNAME.CSV");
  fs.Remove(sub + "\\TAGNAME.CSV");  // a missing file is no error
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"新工程" / L"TAGNAME.CSV"));

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / L"新工程");
  const std::string current = fs.CurrentDirectory();
  std::filesystem::current_path(before);
  EXPECT_EQ(current, sub);
}

TEST(Win32FileServicesTest, AnyExistingDirectoryIsADirectory) {
  WinTempDir dir;
  FileSystem& fs = PlatformFileSystem();
  const std::filesystem::path odd = dir.path() / L"odd";
  std::filesystem::create_directory(odd);
  ::SetFileAttributesW(odd.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  std::ofstream(dir.path() / L"f.bin") << "x";

  EXPECT_TRUE(fs.IsDirectory(dir / "odd"));
  EXPECT_TRUE(fs.IsDirectory(dir.gbk()));
  EXPECT_TRUE(fs.IsDirectory("C:\\"));
  EXPECT_FALSE(fs.IsDirectory(dir / "f.bin"));
  EXPECT_FALSE(fs.IsDirectory(dir / "missing"));
  EXPECT_FALSE(fs.IsDirectory(""));
  EXPECT_TRUE(fs.Exists(dir / "f.bin"));
  EXPECT_FALSE(fs.Exists(dir / "missing"));
  EXPECT_EQ(fs.path_style().separator, '\\');
  EXPECT_TRUE(fs.path_style().drive_letters);
}

}  // namespace
}  // namespace tavorin
