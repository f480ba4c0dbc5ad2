// A FileSystem that forwards to another one and makes one chosen file operation fail, so that a
// test can run a command once for every operation it performs and check what a failure there
// leaves behind.
//
// The operations counted are those that can fail: Open, Replace, ReplaceWithBackup (as Replace),
// Remove and Lock of the file system, and Seek, Read, Write, Length, SetLength, Flush and Close
// of the files it opened. The failing operation throws FileError with the chosen cause and the
// path of its file (for a replacement, the file being replaced) and changes nothing, except that a
// failing Close still releases the file as a real close does. The queries (IsDirectory, Exists,
// FindNameIgnoringCase, CurrentDirectory) are never counted and never fail.
#ifndef TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_
#define TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"

namespace tavorin {

enum class FileOperation {
  kOpen,
  kSeek,
  kRead,
  kWrite,
  kLength,
  kSetLength,
  kFlush,
  kClose,
  kReplace,
  kRemove,
  kLock,
};

std::string_view FileOperationName(FileOperation operation);

// One counted operation, as the log keeps it.
struct LoggedOperation {
  FileOperation operation;
  std::string path;
  // For kOpen, the mode asked for.
  OpenMode mode = OpenMode::kReadOnly;
};

class FaultInjectingFileSystem : public FileSystem {
 public:
  // `base` must outlive this file system and every file opened through it.
  explicit FaultInjectingFileSystem(FileSystem& base) : base_(base) {}

  // Makes operation number `n` (counted from 1 since construction) throw FileError(cause, path).
  // 0, the default, lets every operation through.
  void FailAt(std::int64_t n, FileCause cause) {
    fail_at_ = n;
    cause_ = cause;
  }

  // The number of operations so far.
  std::int64_t operations() const { return static_cast<std::int64_t>(log_.size()); }
  // Every operation so far, the failed one included.
  const std::vector<LoggedOperation>& log() const { return log_; }
  // The error thrown, once the chosen operation has failed.
  const std::optional<FileError>& injected() const { return injected_; }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  void Replace(const std::string& from, const std::string& to) override;
  void ReplaceWithBackup(const std::string& from, const std::string& to,
                         const std::string& backup) override;
  void Remove(const std::string& path) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  bool IsDirectory(const std::string& path) override { return base_.IsDirectory(path); }
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                  std::string_view name) override {
    return base_.FindNameIgnoringCase(directory, name);
  }
  std::string CurrentDirectory() override { return base_.CurrentDirectory(); }
  PathStyle path_style() const override { return base_.path_style(); }

 private:
  class FaultInjectingFile;

  // Logs one operation and throws when it is the one chosen to fail.
  void Count(FileOperation operation, const std::string& path, OpenMode mode = OpenMode::kReadOnly);

  FileSystem& base_;
  std::int64_t fail_at_ = 0;
  FileCause cause_ = FileCause::kGeneric;
  std::vector<LoggedOperation> log_;
  std::optional<FileError> injected_;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_
