// What every FileSystem of the system does, written once and run against each implementation:
// the POSIX one (file_services_posix_test.cc), the Win32 one (file_services_win32_test.cc) and the
// in-memory one that the other tests stand on (file_services_test.cc). What only one platform
// does is tested beside its instantiation.
//
// The parameter is a platform type, made fresh for every test:
//
//   class Platform {
//    public:
//     FileSystem& fs();
//     // The GBK path of a fresh, empty directory, removed after the test.
//     const std::string& directory() const;
//     // Make, read and protect an entry `name` (GBK, no separator) of that directory without the
//     // file system under test. ReadFile gives nullopt when there is no such file.
//     void MakeDirectory(std::string_view name);
//     void WriteFile(std::string_view name, std::string_view bytes);
//     std::optional<std::string> ReadFile(std::string_view name);
//     // Makes the file read-only for the rest of the test; false where this process writes such
//     // a file all the same, which skips the test.
//     bool MakeReadOnly(std::string_view name);
//     // What fs().CurrentDirectory() says while the process is in the directory `name`.
//     std::string CurrentDirectoryIn(std::string_view name);
//   };
#ifndef TAVORIN_TESTS_BASE_FILE_SERVICES_CONTRACT_H_
#define TAVORIN_TESTS_BASE_FILE_SERVICES_CONTRACT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/paths.h"

namespace tavorin {

// The FileError that `f` throws; nullopt when it returns.
template <class F>
std::optional<FileError> ErrorOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const FileError& error) {
    return error;
  }
  return std::nullopt;
}

// The cause of the FileError that opening `path` throws; the error must name the path.
inline FileCause CauseOfOpen(FileSystem& fs, const std::string& path, OpenMode mode) {
  const std::optional<FileError> error = ErrorOf([&] { fs.Open(path, mode); });
  if (!error) {
    ADD_FAILURE() << "opened " << path;
    return FileCause::kGeneric;
  }
  EXPECT_EQ(error->path(), path);
  return error->cause();
}

// What the platform types of the real file systems share: the platform's file system, and entries
// made and read through std::filesystem at the path that the platform spells for a name.
class NativeEntries {
 public:
  virtual ~NativeEntries() = default;

  FileSystem& fs() { return PlatformFileSystem(); }
  void MakeDirectory(std::string_view name) { std::filesystem::create_directory(Native(name)); }
  void WriteFile(std::string_view name, std::string_view bytes) {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::optional<std::string> ReadFile(std::string_view name) {
    std::ifstream in(Native(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string CurrentDirectoryIn(std::string_view name) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Native(name));
    const std::string current = fs().CurrentDirectory();
    std::filesystem::current_path(before);
    return current;
  }

 protected:
  // The platform's path of the entry `name` (GBK) of the test's directory.
  virtual std::filesystem::path Native(std::string_view name) const = 0;
};

template <class Platform>
class FileServicesContractTest : public ::testing::Test {
 protected:
  FileSystem& fs() { return platform.fs(); }
  // The GBK path of the entry `name` of the test's directory.
  std::string Path(std::string_view name) {
    return JoinPath(fs().path_style(), platform.directory(), name);
  }
  FileCause CauseOfOpen(const std::string& path, OpenMode mode) {
    return tavorin::CauseOfOpen(fs(), path, mode);
  }

  Platform platform;
};

TYPED_TEST_SUITE_P(FileServicesContractTest);

TYPED_TEST_P(FileServicesContractTest, ModesCreateKeepAndEmpty) {
  FileSystem& fs = this->fs();
  const std::string path = this->Path("a.bin");
  EXPECT_EQ(this->CauseOfOpen(path, OpenMode::kReadOnly), FileCause::kNotFound);
  EXPECT_EQ(this->platform.ReadFile("a.bin"), std::nullopt);  // and not created
  {
    auto file = fs.Open(path, OpenMode::kKeep);
    EXPECT_EQ(file->Length(), 0u);
    file->Write("hello");
    file->Close();
  }
  fs.Open(path, OpenMode::kKeep)->Close();
  EXPECT_EQ(this->platform.ReadFile("a.bin"), "hello");
  {
    auto file = fs.Open(path, OpenMode::kReadOnly);
    char buffer[8] = "xxxxxxx";
    file->Seek(3);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 7), "loxxxxx");  // the rest of the buffer is untouched
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
    EXPECT_THROW(file->Write("x"), FileError);
  }
  fs.Open(path, OpenMode::kReplace)->Close();
  EXPECT_EQ(this->platform.ReadFile("a.bin"), "");
}

TYPED_TEST_P(FileServicesContractTest, SetLengthGrowsWithZerosCutsAndKeepsThePosition) {
  auto file = this->fs().Open(this->Path("b.bin"), OpenMode::kKeep);
  file->Write("abc");
  file->SetLength(6);
  EXPECT_EQ(file->Length(), 6u);
  file->Write("d");  // still at offset 3
  file->SetLength(5);
  file->Close();
  EXPECT_EQ(this->platform.ReadFile("b.bin"), std::string("abcd\0", 5));
}

TYPED_TEST_P(FileServicesContractTest, FailuresCarryTheirCauseAndPath) {
  this->platform.MakeDirectory("sub");
  const struct {
    const char* name;
    OpenMode mode;
    FileCause cause;
  } cases[] = {
      {"missing.bin", OpenMode::kReadOnly, FileCause::kNotFound},
      {"sub", OpenMode::kKeep, FileCause::kAccessDenied},
      {"sub", OpenMode::kReplace, FileCause::kAccessDenied},
      {"sub", OpenMode::kReadOnly, FileCause::kAccessDenied},  // a directory is no file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(this->CauseOfOpen(this->Path(c.name), c.mode), c.cause);
  }
}

TYPED_TEST_P(FileServicesContractTest, ReadOnlyFilesAreOnlyRead) {
  this->platform.WriteFile("ro.bin", "x");
  if (!this->platform.MakeReadOnly("ro.bin")) GTEST_SKIP() << "read-only files are writable here";
  EXPECT_EQ(this->CauseOfOpen(this->Path("ro.bin"), OpenMode::kKeep), FileCause::kAccessDenied);
  EXPECT_EQ(this->CauseOfOpen(this->Path("ro.bin"), OpenMode::kReplace), FileCause::kAccessDenied);
  EXPECT_EQ(this->platform.ReadFile("ro.bin"), "x");
  auto file = this->fs().Open(this->Path("ro.bin"), OpenMode::kReadOnly);
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'x');
}

TYPED_TEST_P(FileServicesContractTest, ReplaceRenamesOverTheTarget) {
  this->platform.WriteFile("new", "2");
  this->platform.WriteFile("old", "1");
  this->fs().Replace(this->Path("new"), this->Path("old"));
  EXPECT_EQ(this->platform.ReadFile("old"), "2");
  EXPECT_EQ(this->platform.ReadFile("new"), std::nullopt);
}

TYPED_TEST_P(FileServicesContractTest, GbkPathsNameTheFilesOfThePlatform) {
  FileSystem& fs = this->fs();
  const std::string_view project = "新工程"_gbk;
  const std::string_view csv = "温度.csv"_gbk;
  this->platform.MakeDirectory(project);
  EXPECT_TRUE(fs.IsDirectory(this->Path(project)));
  EXPECT_EQ(this->platform.CurrentDirectoryIn(project), this->Path(project));

  auto file = fs.Open(this->Path(csv), OpenMode::kKeep);
  file->Write("t");
  file->Close();
  EXPECT_EQ(this->platform.ReadFile(csv), "t");
  EXPECT_TRUE(fs.Exists(this->Path(csv)));

  fs.Replace(this->Path(csv), this->Path("TAGNAME.CSV"));
  EXPECT_EQ(this->platform.ReadFile(csv), std::nullopt);
  EXPECT_EQ(this->platform.ReadFile("TAGNAME.CSV"), "t");
  fs.Remove(this->Path("TAGNAME.CSV"));
  fs.Remove(this->Path("TAGNAME.CSV"));  // a missing file is no error
  EXPECT_EQ(this->platform.ReadFile("TAGNAME.CSV"), std::nullopt);
}

TYPED_TEST_P(FileServicesContractTest, DirectoriesAndFilesExist) {
  FileSystem& fs = this->fs();
  this->platform.MakeDirectory("d");
  this->platform.WriteFile("f.bin", "x");
  EXPECT_TRUE(fs.IsDirectory(this->platform.directory()));
  EXPECT_TRUE(fs.IsDirectory(this->Path("d")));
  EXPECT_FALSE(fs.IsDirectory(this->Path("f.bin")));
  EXPECT_FALSE(fs.IsDirectory(this->Path("missing")));
  EXPECT_FALSE(fs.IsDirectory(""));
  EXPECT_TRUE(fs.Exists(this->Path("d")));
  EXPECT_TRUE(fs.Exists(this->Path("f.bin")));
  EXPECT_FALSE(fs.Exists(this->Path("missing")));
  EXPECT_FALSE(fs.Exists(""));
}

// A rename replaces what has the new name in one step; a link gives a file a second name, or
// says that it cannot; a missing file is what the errors name.
TYPED_TEST_P(FileServicesContractTest, RenameReplacesAndLinkNamesTheSameFile) {
  FileSystem& fs = this->fs();
  this->platform.WriteFile("DB", "old");
  this->platform.WriteFile("BAK", "older");
  if (fs.Link(this->Path("DB"), this->Path("OLD"))) {
    EXPECT_EQ(this->platform.ReadFile("OLD"), "old");
  } else {
    this->platform.WriteFile("OLD", "old");  // the copy that the caller makes instead
  }
  EXPECT_FALSE(fs.Link(this->Path("DB"), this->Path("BAK")));  // never over an existing name
  EXPECT_FALSE(fs.Link(this->Path("NONE"), this->Path("ANY")));
  EXPECT_EQ(this->platform.ReadFile("ANY"), std::nullopt);
  fs.Rename(this->Path("OLD"), this->Path("BAK"));
  EXPECT_EQ(this->platform.ReadFile("BAK"), "old");
  EXPECT_EQ(this->platform.ReadFile("OLD"), std::nullopt);
  EXPECT_EQ(this->platform.ReadFile("DB"), "old");
  // A name renamed over another name of the same file goes too.
  if (fs.Link(this->Path("DB"), this->Path("OLD"))) {
    fs.Rename(this->Path("OLD"), this->Path("BAK"));
    EXPECT_EQ(this->platform.ReadFile("OLD"), std::nullopt);
    EXPECT_EQ(this->platform.ReadFile("BAK"), "old");
  }

  for (const bool rename : {false, true}) {
    const std::optional<FileError> error = ErrorOf([&] {
      if (rename) {
        fs.Rename(this->Path("NEW"), this->Path("DB"));
      } else {
        fs.Replace(this->Path("NEW"), this->Path("DB"));
      }
    });
    ASSERT_TRUE(error.has_value()) << "replaced by a missing file";
    EXPECT_EQ(error->cause(), FileCause::kNotFound);
    EXPECT_EQ(error->path(), this->Path("NEW"));
  }
  EXPECT_EQ(this->platform.ReadFile("DB"), "old");
}

// A read-only file is not replaced, as it would not be written: the access-denied error names it,
// and nothing changes.
TYPED_TEST_P(FileServicesContractTest, ReplaceRefusesAReadOnlyTarget) {
  this->platform.WriteFile("DB", "old");
  this->platform.WriteFile("BAK", "older");
  this->platform.WriteFile("NEW", "new");
  if (!this->platform.MakeReadOnly("DB")) GTEST_SKIP() << "read-only files are writable here";
  for (const bool check_only : {false, true}) {
    const std::optional<FileError> error = ErrorOf([&] {
      if (check_only) {
        this->fs().CheckReplaceable(this->Path("DB"));
      } else {
        this->fs().Replace(this->Path("NEW"), this->Path("DB"));
      }
    });
    ASSERT_TRUE(error.has_value()) << "a read-only file replaced";
    EXPECT_EQ(error->cause(), FileCause::kAccessDenied);
    EXPECT_EQ(error->path(), this->Path("DB"));
  }
  this->fs().CheckReplaceable(this->Path("NONE"));
  EXPECT_EQ(this->platform.ReadFile("DB"), "old");
  EXPECT_EQ(this->platform.ReadFile("BAK"), "older");
  EXPECT_EQ(this->platform.ReadFile("NEW"), "new");
}

// A new file is made where nothing is, or not at all.
TYPED_TEST_P(FileServicesContractTest, CreateNewNeverOpensAnExistingFile) {
  this->platform.WriteFile("there", "keep");
  EXPECT_EQ(this->CauseOfOpen(this->Path("there"), OpenMode::kCreateNew), FileCause::kAccessDenied);
  EXPECT_EQ(this->platform.ReadFile("there"), "keep");
  auto file = this->fs().Open(this->Path("made"), OpenMode::kCreateNew);
  file->Write("y");
  file->Flush();
  file->Close();
  EXPECT_EQ(this->platform.ReadFile("made"), "y");
}

// A lock is held once; its file goes when it ends, and one left behind is taken over.
TYPED_TEST_P(FileServicesContractTest, LockIsHeldOnceAndItsFileRemovedAtTheEnd) {
  FileSystem& fs = this->fs();
  const std::string path = this->Path("TAGNAME.LCK");
  {
    const std::unique_ptr<FileLock> first = fs.Lock(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(fs.Exists(path));
    EXPECT_EQ(fs.Lock(path), nullptr);
  }
  EXPECT_FALSE(fs.Exists(path));
  this->platform.WriteFile("TAGNAME.LCK", "");
  EXPECT_NE(fs.Lock(path), nullptr);
  EXPECT_FALSE(fs.Exists(path));
}

REGISTER_TYPED_TEST_SUITE_P(FileServicesContractTest, ModesCreateKeepAndEmpty,
                            SetLengthGrowsWithZerosCutsAndKeepsThePosition,
                            FailuresCarryTheirCauseAndPath, ReadOnlyFilesAreOnlyRead,
                            ReplaceRenamesOverTheTarget, GbkPathsNameTheFilesOfThePlatform,
                            DirectoriesAndFilesExist, RenameReplacesAndLinkNamesTheSameFile,
                            ReplaceRefusesAReadOnlyTarget, CreateNewNeverOpensAnExistingFile,
                            LockIsHeldOnceAndItsFileRemovedAtTheEnd);

}  // namespace tavorin

#endif  // TAVORIN_TESTS_BASE_FILE_SERVICES_CONTRACT_H_
