// A FileSystem that forwards to another one and makes one chosen file operation fail, so that a
// test can run a command once for every operation it performs and check what a failure there
// leaves behind.
//
// The operations counted are those that can fail: Open, Replace, Rename, Link, Remove and Lock of
// the file system, and Seek, Read, Write, Length, SetLength, Flush and Close of the files it
// opened. The failing operation throws FileError with the chosen cause and the path of its file
// (for a replacement or a rename, the name being replaced; for a link, the new name) and changes
// nothing, except that a failing Close still releases the file as a real close does, and that a
// failing Link returns false, as a file system without links does. The queries (IsDirectory,
// Exists, FindNameIgnoringCase, CheckReplaceable, CurrentDirectory) are never counted and never
// fail.
//
// Two threads may use it at once (the workbook import reads TAGNAME.XLSX on a thread of its own
// while the caller writes TAGNAME.NEW): every operation, the queries and the release of a file or
// a lock included, is counted and forwarded under one mutex, so the file system underneath, which
// need not be safe for threads, is only ever entered by one thread at a time. The order in which
// the two threads' operations meet is not the same from run to run, but the order of the
// operations on any one file is, as long as each file is used by one thread at a time: the
// operation to fail is therefore chosen as the k-th on one file (FailAtOperationOn).
#ifndef TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_
#define TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
  kRename,
  kLink,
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

  // Makes operation number `n` (counted from 1 since construction, over all files) throw
  // FileError(cause, path); for a file system used by one thread. 0, the default, lets every
  // operation through.
  void FailAt(std::int64_t n, FileCause cause);
  // Makes the `k`-th operation (counted from 1 since construction) on the file `path` throw
  // FileError(cause, path): the same operation in every run, whatever the other threads do.
  void FailAtOperationOn(const std::string& path, std::int64_t k, FileCause cause);

  // The number of operations so far, on all files.
  std::int64_t operations() const;
  // Every operation so far, the failed one included, in the order in which they were counted.
  std::vector<LoggedOperation> log() const;
  // The error thrown, once the chosen operation has failed.
  std::optional<FileError> injected() const;

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  void Replace(const std::string& from, const std::string& to) override;
  void CheckReplaceable(const std::string& to) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Link(const std::string& existing, const std::string& name) override;
  void Remove(const std::string& path) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                  std::string_view name) override;
  std::string CurrentDirectory() override;
  PathStyle path_style() const override;

 private:
  class FaultInjectingFile;
  class FaultInjectingLock;

  // Logs one operation and throws when it is the one chosen to fail. The caller holds mutex_.
  void Count(FileOperation operation, const std::string& path, OpenMode mode = OpenMode::kReadOnly);

  FileSystem& base_;
  mutable std::mutex mutex_;
  // The operation to fail: the fail_at_-th of all, or with fail_path_, the fail_at_-th on it.
  std::int64_t fail_at_ = 0;
  std::optional<std::string> fail_path_;
  FileCause cause_ = FileCause::kGeneric;
  std::vector<LoggedOperation> log_;
  std::map<std::string, std::int64_t> operations_on_;  // the operations on each file
  std::optional<FileError> injected_;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_FAULT_INJECTING_FILE_SYSTEM_H_
