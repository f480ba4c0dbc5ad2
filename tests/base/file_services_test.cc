// What the file seam does on every platform: the messages of its errors, and the contract of
// every file system run against the in-memory one, so that what the other tests show on it holds
// for the real ones.
#include "base/file_services.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/gbk.h"
#include "file_services_contract.h"
#include "support/memory_file_system.h"

namespace tavorin {
namespace {

class MemoryPlatform {
 public:
  MemoryPlatform() {
    fs_.AddDirectory("/");
    fs_.AddDirectory(directory_);
  }

  FileSystem& fs() { return fs_; }
  const std::string& directory() const { return directory_; }
  void MakeDirectory(std::string_view name) { fs_.AddDirectory(Path(name)); }
  void WriteFile(std::string_view name, std::string_view bytes) {
    fs_.SetFile(Path(name), std::string(bytes));
  }
  std::optional<std::string> ReadFile(std::string_view name) {
    const std::string* bytes = fs_.FileBytes(Path(name));
    return bytes != nullptr ? std::optional<std::string>(*bytes) : std::nullopt;
  }
  bool MakeReadOnly(std::string_view name) {
    fs_.SetReadOnly(Path(name));
    return true;
  }
  std::string CurrentDirectoryIn(std::string_view name) {
    fs_.SetCurrentDirectory(Path(name));
    return fs_.CurrentDirectory();
  }

 private:
  std::string Path(std::string_view name) const { return directory_ + "/" + std::string(name); }

  MemoryFileSystem fs_;
  std::string directory_ = "/test";
};

INSTANTIATE_TYPED_TEST_SUITE_P(MemoryFileServices, FileServicesContractTest, MemoryPlatform);

TEST(FileErrorTest, MessageIsTheCauseTextWithThePath) {
  const FileError error(FileCause::kAccessDenied, "C:\\新工程\\TAGNAME.DB"_gbk.data());
  EXPECT_EQ(error.message(), "对 C:\\新工程\\TAGNAME.DB 的存取被拒绝。"_gbk);
  EXPECT_EQ(FileError(FileCause::kNotFound, "/p/x").message(), "没有找到 /p/x。"_gbk);
  EXPECT_EQ(FileError(FileCause::kSharingViolation, "/p/x").message(),
            "在存取 /p/x 时发生共享违例。"_gbk);
}

}  // namespace
}  // namespace tavorin
