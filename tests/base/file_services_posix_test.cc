// The POSIX file services on a real file system: the contract of every file system, and what
// only POSIX does (its causes for a path through a file or a missing directory, names found
// whatever their case, links, pipes and devices, the mode bits, the file size limit).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/file_replacement.h"
#include "base/file_services.h"
#include "base/gbk.h"
#include "file_services_contract.h"
#include "support/as_other_user.h"
#include "support/temp_dir.h"

namespace tavorin {
namespace {

// The real file system in a temporary directory; names are GBK here and UTF-8 on disk.
class PosixPlatform final : public NativeEntries {
 public:
  PosixPlatform() : directory_(Utf8ToGbk(dir_.path().string()).value()) {}

  const std::string& directory() const { return directory_; }
  // Root may write any file: a read-only file is only read-only for another user, whom the rest
  // of the test runs as.
  bool MakeReadOnly(std::string_view name) {
    using std::filesystem::perms;
    std::filesystem::permissions(Native(name),
                                 perms::owner_read | perms::group_read | perms::others_read);
    other_user_.emplace();
    return true;
  }

 private:
  std::filesystem::path Native(std::string_view name) const override {
    return dir_.path() / GbkToUtf8(name);
  }

  TempDir dir_;
  std::string directory_;
  std::optional<AsOtherUser> other_user_;  // last: the test's user again before dir_ goes
};

INSTANTIATE_TYPED_TEST_SUITE_P(PosixFileServices, FileServicesContractTest, PosixPlatform);

TEST(PosixFileServicesTest, FailuresOfPathsCarryTheirCause) {
  TempDir dir;
  dir.Write("f.bin", "x");
  const struct {
    std::string path;
    FileCause cause;
  } cases[] = {
      {dir / "nodir/x.bin", FileCause::kNotFound},
      {dir / "f.bin/x", FileCause::kBadPath},
      {dir / "bad\x81", FileCause::kBadPath},  // a lead byte without its trail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), c.path, OpenMode::kKeep), c.cause);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nodir"));
}

TEST(PosixFileServicesTest, FindNameIgnoringCaseGivesTheNameOnDisk) {
  TempDir dir;
  dir.Write("TagName.db", "");
  dir.Write("温度.CSV", "");
  FileSystem& fs = PlatformFileSystem();
  EXPECT_EQ(fs.FindNameIgnoringCase(dir.path().string(), "TAGNAME.DB"), "TagName.db");
  EXPECT_EQ(fs.FindNameIgnoringCase(dir.path().string(), "温度.csv"_gbk), "温度.CSV"_gbk);
  EXPECT_EQ(fs.FindNameIgnoringCase(dir.path().string(), "TAGNAME.CSV"), std::nullopt);
  EXPECT_EQ(fs.FindNameIgnoringCase(dir / "missing", "TAGNAME.DB"), std::nullopt);
  EXPECT_EQ(fs.path_style().separator, '/');
  EXPECT_FALSE(fs.path_style().drive_letters);
}

namespace fsys = std::filesystem;

fsys::perms Mode(const fsys::path& path) {
  return fsys::status(path).permissions() & fsys::perms::mask;
}

// The new file takes the mode bits of the one it replaces; the backup is the old file itself,
// under a second name that the replacement leaves as its only one, with its own mode.
TEST(PosixFileServicesTest, ReplaceKeepsTheModeAndLinksTheBackup) {
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  dir.Write("DB", "old");
  dir.Write("NEW", "new");
  const fsys::perms mode =
      fsys::perms::owner_read | fsys::perms::owner_write | fsys::perms::group_read;
  fsys::permissions(dir.path() / "DB", mode);
  struct stat old {};
  ASSERT_EQ(::stat((dir / "DB").c_str(), &old), 0);
  FileReplacement replacement(fs, dir / "NEW", dir / "DB");
  replacement.file().Write("new");
  replacement.CommitKeepingBackup({.target = dir / "DB",
                                   .backup = dir / "BAK",
                                   .ready = dir / "SWP",
                                   .copy = dir / "OLD",
                                   .older = {},
                                   .packing = dir / "PAK",
                                   .stamp = {},
                                   .stamp_temporary = {},
                                   .replaced = {}});
  EXPECT_EQ(Mode(dir.path() / "DB"), mode);
  EXPECT_EQ(Mode(dir.path() / "BAK"), mode);
  struct stat backup {};
  ASSERT_EQ(::stat((dir / "BAK").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_ino, old.st_ino);
  EXPECT_EQ(backup.st_nlink, 1u);
  dir.Write("NEW", "newer");
  fs.Replace(dir / "NEW", dir / "DB");
  EXPECT_EQ(Mode(dir.path() / "DB"), mode);
}

// The administrator, who may write any file, replaces one that belongs to a user as that user's
// (owner and group kept), and refuses one without any write permission as read-only all the same.
TEST(PosixFileServicesTest, AdministratorKeepsTheOwnerAndRefusesAFileWithoutWriteBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the administrator may give a file away";
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  dir.Write("DB", "old");
  ASSERT_EQ(::chown((dir / "DB").c_str(), 65534, 65534), 0);
  dir.Write("NEW", "new");
  fs.Replace(dir / "NEW", dir / "DB");
  struct stat replaced {};
  ASSERT_EQ(::stat((dir / "DB").c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_uid, 65534u);
  EXPECT_EQ(replaced.st_gid, 65534u);
  EXPECT_EQ(dir.Read("DB"), "new");

  fsys::permissions(dir.path() / "DB",
                    fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  dir.Write("NEW", "newer");
  const std::optional<FileError> error = ErrorOf([&] { fs.Replace(dir / "NEW", dir / "DB"); });
  ASSERT_TRUE(error.has_value()) << "a file without write permission replaced";
  EXPECT_EQ(error->cause(), FileCause::kAccessDenied);
  EXPECT_EQ(error->path(), dir / "DB");
  EXPECT_EQ(dir.Read("DB"), "new");
}

// A new file is made where nothing is: never through a link of that name, symbolic or hard.
TEST(PosixFileServicesTest, CreateNewNeverOpensALink) {
  TempDir dir;
  TempDir outside;
  outside.Write("victim", "keep");
  fsys::create_symlink(outside.path() / "victim", dir.path() / "symlink");
  fsys::create_symlink(outside.path() / "none", dir.path() / "dangling");
  fsys::create_hard_link(outside.path() / "victim", dir.path() / "hardlink");
  for (const char* name : {"symlink", "dangling", "hardlink"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), dir / name, OpenMode::kCreateNew),
              FileCause::kAccessDenied);
    PlatformFileSystem().Remove(dir / name);  // removes the link, not what it names
    PlatformFileSystem().Open(dir / name, OpenMode::kCreateNew)->Close();
  }
  EXPECT_EQ(outside.Read("victim"), "keep");
  EXPECT_FALSE(fsys::exists(outside.path() / "none"));
  // A lock file is not taken through a link either: whatever else is at its name (a link,
  // dangling or not, a second name of another file, a pipe) is removed and the lock made anew.
  const auto plant = [&](int kind) {
    const fsys::path lock = dir.path() / "TAGNAME.LCK";
    switch (kind) {
      case 0:
        return fsys::create_symlink(outside.path() / "victim", lock);
      case 1:
        return fsys::create_symlink(outside.path() / "none", lock);
      case 2:
        return fsys::create_hard_link(outside.path() / "victim", lock);
      default:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
    }
  };
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    plant(kind);
    {
      const std::unique_ptr<FileLock> lock = PlatformFileSystem().Lock(dir / "TAGNAME.LCK");
      ASSERT_NE(lock, nullptr);
      EXPECT_EQ(fsys::status(dir.path() / "TAGNAME.LCK").type(), fsys::file_type::regular);
      EXPECT_EQ(fsys::hard_link_count(dir.path() / "TAGNAME.LCK"), 1u);
    }
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(dir.path() / "TAGNAME.LCK")));
  }
  EXPECT_EQ(outside.Read("victim"), "keep");
  EXPECT_FALSE(fsys::exists(outside.path() / "none"));
}

// A pipe or a device in place of a file is refused at once, in every mode, instead of being
// waited for or read without end.
TEST(PosixFileServicesTest, OnlyRegularFilesAreOpened) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  fsys::create_symlink("/dev/zero", dir.path() / "zero");
  for (const char* name : {"fifo", "zero"}) {
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kKeep, OpenMode::kReplace}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(static_cast<int>(mode)));
      EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), dir / name, mode), FileCause::kAccessDenied);
    }
  }
  EXPECT_EQ(fsys::status(dir.path() / "fifo").type(), fsys::file_type::fifo);
  // A pipe at the name of a lock file is removed instead (CreateNewNeverOpensALink).
}

// A file larger than the process may make is a full disk for the user, not a failed seek.
TEST(PosixFileServicesTest, FileSizeLimitIsDiskFull) {
  TempDir dir;
  auto file = PlatformFileSystem().Open(dir / "big", OpenMode::kKeep);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::optional<FileError> error = ErrorOf([&] { file->Write(std::string(8192, 'x')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);
  ASSERT_TRUE(error.has_value()) << "wrote past the file size limit";
  EXPECT_EQ(error->cause(), FileCause::kDiskFull);
  EXPECT_EQ(error->path(), dir / "big");
}

// A directory that nobody may write, its owner included, until it is removed.
struct ReadOnlyDirectory {
  ReadOnlyDirectory() {
    fsys::permissions(dir.path(), fsys::perms::owner_read | fsys::perms::owner_exec |
                                      fsys::perms::group_read | fsys::perms::group_exec |
                                      fsys::perms::others_read | fsys::perms::others_exec);
  }
  ~ReadOnlyDirectory() {
    std::error_code ignored;
    fsys::permissions(dir.path(), fsys::perms::owner_all, ignored);
  }
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

  TempDir dir;
};

// No new file in a directory the user may not write: the error names the file.
TEST(PosixFileServicesTest, ReadOnlyDirectoryIsRefused) {
  const ReadOnlyDirectory read_only;
  const TempDir& dir = read_only.dir;
  AsOtherUser other;
  EXPECT_EQ(CauseOfOpen(PlatformFileSystem(), dir / "TAGNAME.NEW", OpenMode::kCreateNew),
            FileCause::kAccessDenied);
  const std::optional<FileError> error =
      ErrorOf([&] { PlatformFileSystem().Lock(dir / "TAGNAME.LCK"); });
  ASSERT_TRUE(error.has_value()) << "locked in a read-only directory";
  EXPECT_EQ(error->cause(), FileCause::kAccessDenied);
  EXPECT_EQ(error->path(), dir / "TAGNAME.LCK");
}

}  // namespace
}  // namespace tavorin
