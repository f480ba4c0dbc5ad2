// A file written beside its target under a temporary name and swapped in whole once it is
// complete, so that the target is at every moment the old file or the new one.
#ifndef TAVORIN_BASE_FILE_REPLACEMENT_H_
#define TAVORIN_BASE_FILE_REPLACEMENT_H_

#include <memory>
#include <string>

#include "base/file_services.h"

namespace tavorin {

class FileReplacement {
 public:
  // Removes whatever has the name `temporary` (a file left by a crash, or a link planted there:
  // nothing is ever written through it) and creates it exclusively (OpenMode::kCreateNew). The
  // caller holds the lock of the directory, so no other command of the system writes there.
  // Throws FileError.
  FileReplacement(FileSystem& fs, std::string temporary, std::string target);
  // Unless committed, closes and removes the temporary file, ignoring any failure: the error
  // that ended the work is the one to report.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The temporary file, open for writing.
  File& file() { return *file_; }

  // Flushes the temporary file to the disk, closes it and replaces the target by it
  // (FileSystem::Replace). Throws FileError.
  void Commit();
  // The same, keeping the previous target as `backup` (FileSystem::ReplaceWithBackup).
  void CommitKeepingBackup(const std::string& backup);

 private:
  void FlushAndClose();

  FileSystem& fs_;
  std::string temporary_;
  std::string target_;
  std::unique_ptr<File> file_;
  bool committed_ = false;
};

}  // namespace tavorin

#endif  // TAVORIN_BASE_FILE_REPLACEMENT_H_
