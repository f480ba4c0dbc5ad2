// The POSIX file services on a real file system: the contract of every file system, and what
// only POSIX does (its causes for a path through a file or a missing directory, names found
// whatever their case).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_services.h"
#include "base/gbk.h"
#include "file_services_contract.h"
#include "support/temp_dir.h"

namespace tavorin {
namespace {

// The real file system in a temporary directory; names are GBK here and UTF-8 on disk.
class PosixPlatform final : public NativeEntries {
 public:
  PosixPlatform() : directory_(Utf8ToGbk(dir_.path().string()).value()) {}
  ~PosixPlatform() {
    if (other_user_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  const std::string& directory() const { return directory_; }
  // Root may write any file: a read-only file is only read-only for another user, whom the rest
  // of the test runs as.
  bool MakeReadOnly(std::string_view name) {
    using std::filesystem::perms;
    std::filesystem::permissions(Native(name),
                                 perms::owner_read | perms::group_read | perms::others_read);
    if (::geteuid() == 0) {
      EXPECT_EQ(::seteuid(65534), 0);
      other_user_ = true;
    }
    return true;
  }

 private:
  std::filesystem::path Native(std::string_view name) const override {
    return dir_.path() / GbkToUtf8(name);
  }

  TempDir dir_;
  std::string directory_;
  bool other_user_ = false;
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

}  // namespace
}  // namespace tavorin
