/*
 * Carries a new file from its creation to the final swap; committed_ is set only after the swap
 * succeeds, so a failed one still leaves the destructor to clean up.
 */
#include "base/file_replacement.h"

#include <utility>

namespace tavorin {

FileReplacement::FileReplacement(FileSystem& fs, std::string temporary, std::string target)
    : fs_(fs), temporary_(std::move(temporary)), target_(std::move(target)) {
  fs_.Remove(temporary_);
  file_ = fs_.Open(temporary_, OpenMode::kCreateNew);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  file_.reset();
  try {
    fs_.Remove(temporary_);
  } catch (const FileError&) {
    // The temporary file stays; the next command in the directory removes it.
  }
}

// The flush comes before the swap, so that the target's name is not given to data still on its way
// to the disk. Once this returns, file_ is null and file() must not be used.
void FileReplacement::FlushAndClose() {
  file_->Flush();
  file_->Close();
  file_.reset();
}

void FileReplacement::Commit() {
  FlushAndClose();
  fs_.Replace(temporary_, target_);
  committed_ = true;
}

void FileReplacement::CommitKeepingBackup(const std::string& backup) {
  FlushAndClose();
  fs_.ReplaceWithBackup(temporary_, target_, backup);
  committed_ = true;
}

}  // namespace tavorin
