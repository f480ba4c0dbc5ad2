#include "base/file_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/gbk.h"
#include "support/temp_dir.h"

namespace tavorin {
namespace {

// Root may write any file; a read-only file is only read-only for another user.
class AsOtherUser {
 public:
  AsOtherUser() : was_root_(::geteuid() == 0) {
    if (was_root_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~AsOtherUser() {
    if (was_root_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }

 private:
  bool was_root_;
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

TEST(FileServicesTest, ModesCreateKeepAndEmpty) {
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  {
    auto file = fs.Open(dir / "a.bin", OpenMode::kKeep);
    EXPECT_EQ(file->Length(), 0u);
    file->Write("hello");
    file->Close();
  }
  fs.Open(dir / "a.bin", OpenMode::kKeep)->Close();
  EXPECT_EQ(dir.Read("a.bin"), "hello");
  {
    auto file = fs.Open(dir / "a.bin", OpenMode::kReadOnly);
    char buffer[8] = "xxxxxxx";
    file->Seek(3);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 7), "loxxxxx");  // the rest of the buffer is untouched
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  }
  fs.Open(dir / "a.bin", OpenMode::kReplace)->Close();
  EXPECT_EQ(dir.Read("a.bin"), "");
}

TEST(FileServicesTest, SetLengthGrowsWithZerosAndCuts) {
  TempDir dir;
  auto file = PlatformFileSystem().Open(dir / "b.bin", OpenMode::kKeep);
  file->Write("abc");
  file->SetLength(6);
  EXPECT_EQ(file->Length(), 6u);
  file->SetLength(2);
  file->Close();
  EXPECT_EQ(dir.Read("b.bin"), "ab");
  file = PlatformFileSystem().Open(dir / "b.bin", OpenMode::kKeep);
  file->SetLength(4);
  file->Close();
  EXPECT_EQ(dir.Read("b.bin"), std::string("ab\0\0", 4));
}

TEST(FileServicesTest, FailuresCarryCauseAndPath) {
  TempDir dir;
  dir.Write("ro.bin", "x");
  std::filesystem::permissions(dir.path() / "ro.bin", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  std::filesystem::create_directory(dir.path() / "sub");

  EXPECT_EQ(CauseOfOpen(dir / "missing.bin", OpenMode::kReadOnly), FileCause::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.bin"));
  EXPECT_EQ(CauseOfOpen(dir / "sub", OpenMode::kKeep), FileCause::kAccessDenied);
  EXPECT_EQ(CauseOfOpen(dir / "sub", OpenMode::kReadOnly), FileCause::kAccessDenied);
  EXPECT_EQ(CauseOfOpen(dir / "nodir/x.bin", OpenMode::kKeep), FileCause::kNotFound);
  EXPECT_EQ(CauseOfOpen(dir / "ro.bin/x", OpenMode::kKeep), FileCause::kBadPath);
  {
    AsOtherUser other;
    EXPECT_EQ(CauseOfOpen(dir / "ro.bin", OpenMode::kKeep), FileCause::kAccessDenied);
    EXPECT_NO_THROW(PlatformFileSystem().Open(dir / "ro.bin", OpenMode::kReadOnly));
  }
}

TEST(FileServicesTest, MessageIsTheCauseTextWithThePath) {
  const FileError error(FileCause::kAccessDenied, "C:\\新工程\\TAGNAME.DB"_gbk.data());
  EXPECT_EQ(error.message(), "对 C:\\新工程\\TAGNAME.DB 的存取被拒绝。"_gbk);
  EXPECT_EQ(FileError(FileCause::kNotFound, "/p/x").message(), "没有找到 /p/x。"_gbk);
}

TEST(FileServicesTest, GbkPathsNameUtf8Files) {
  TempDir dir;
  const std::string gbk_name = std::string("温度.csv"_gbk);
  auto file = PlatformFileSystem().Open(dir.path().string() + "/" + gbk_name, OpenMode::kKeep);
  file->Close();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "温度.csv"));
}

TEST(FileServicesTest, ReplaceRenamesOverTheTarget) {
  TempDir dir;
  dir.Write("new", "2");
  dir.Write("old", "1");
  PlatformFileSystem().Replace(dir / "new", dir / "old");
  EXPECT_EQ(dir.Read("old"), "2");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
}

}  // namespace
}  // namespace tavorin
