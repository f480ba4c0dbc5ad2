/*
 * Each counted call here takes the mutex, goes through Count, which may throw, and only then
 * forwards to the file system or file underneath. Open and Lock wrap what the base returns, so
 * that later calls on a file and the release of a lock come back to the same mutex. The wrappers
 * keep a reference to the file system and must not outlive it. The mutex is not recursive, so code
 * that holds it calls Count and the base, not another public method of this object.
 */
#include "support/fault_injecting_file_system.h"

namespace tavorin {

std::string_view FileOperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "Open";
    case FileOperation::kSeek:
      return "Seek";
    case FileOperation::kRead:
      return "Read";
    case FileOperation::kWrite:
      return "Write";
    case FileOperation::kLength:
      return "Length";
    case FileOperation::kSetLength:
      return "SetLength";
    case FileOperation::kFlush:
      return "Flush";
    case FileOperation::kClose:
      return "Close";
    case FileOperation::kReplace:
      return "Replace";
    case FileOperation::kRename:
      return "Rename";
    case FileOperation::kLink:
      return "Link";
    case FileOperation::kRemove:
      return "Remove";
    case FileOperation::kLock:
      return "Lock";
  }
  // Reached only with a value that is no enumerator. The switch has no default, so that a compiler
  // which warns of unhandled enumerators can point out a new one.
  return "?";
}

// Every call takes the file system's mutex before it counts and forwards; so does the release of
// the file underneath.
class FaultInjectingFileSystem::FaultInjectingFile final : public File {
 public:
  // The File part is initialised before the members, so base still holds the file when its path is
  // read.
  FaultInjectingFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> base)
      : File(base->path()), fs_(fs), base_(std::move(base)) {}
  ~FaultInjectingFile() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    // Left to the member's own destruction, the release would come after the guard had unlocked.
    // It is not counted, so a file dropped without Close cannot be the chosen failure.
    base_.reset();
  }

  void Seek(std::uint64_t offset) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.Count(FileOperation::kSeek, path());
    base_->Seek(offset);
  }
  std::size_t Read(void* data, std::size_t size) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    // One call is one operation whatever its size, and a read at the end of the file counts like a
    // full one.
    fs_.Count(FileOperation::kRead, path());
    return base_->Read(data, size);
  }
  void Write(const void* data, std::size_t size) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    // A throw here comes before the base sees the data, so an injected write failure is never a
    // partial write.
    fs_.Count(FileOperation::kWrite, path());
    base_->Write(data, size);
  }
  std::uint64_t Length() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.Count(FileOperation::kLength, path());
    return base_->Length();
  }
  void SetLength(std::uint64_t length) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.Count(FileOperation::kSetLength, path());
    base_->SetLength(length);
  }
  void Flush() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.Count(FileOperation::kFlush, path());
    base_->Flush();
  }
  void Close() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    // After an injected failure base_ is null, and the wrapper may then only be destroyed.
    try {
      fs_.Count(FileOperation::kClose, path());
    } catch (const FileError&) {
      base_.reset();  // a failed close still gives the file back
      throw;
    }
    // An error of the base's own close passes through with base_ kept, and the destructor releases
    // it.
    base_->Close();
  }

 private:
  FaultInjectingFileSystem& fs_;
  std::unique_ptr<File> base_;
};

// Releases the lock underneath under the file system's mutex.
class FaultInjectingFileSystem::FaultInjectingLock final : public FileLock {
 public:
  FaultInjectingLock(FaultInjectingFileSystem& fs, std::unique_ptr<FileLock> base)
      : fs_(fs), base_(std::move(base)) {}
  ~FaultInjectingLock() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    // Must run while the guard lives: releasing a lock may change the file system underneath, as
    // the in-memory one erases the lock's file.
    base_.reset();
  }

 private:
  FaultInjectingFileSystem& fs_;
  std::unique_ptr<FileLock> base_;
};

// Replaces an earlier choice of either kind but does not restart the count: after 5 operations, n
// = 6 fails the next one and n = 3 never fires.
void FaultInjectingFileSystem::FailAt(std::int64_t n, FileCause cause) {
  const std::lock_guard<std::mutex> lock(mutex_);
  fail_at_ = n;
  fail_path_.reset();
  cause_ = cause;
}

// Paths are compared as strings, so `path` must be spelled as the calls spell it. With 2
// operations on it already counted, k = 3 fails its next one.
void FaultInjectingFileSystem::FailAtOperationOn(const std::string& path, std::int64_t k,
                                                 FileCause cause) {
  const std::lock_guard<std::mutex> lock(mutex_);
  fail_at_ = k;
  fail_path_ = path;
  cause_ = cause;
}

std::int64_t FaultInjectingFileSystem::operations() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::int64_t>(log_.size());
}

std::vector<LoggedOperation> FaultInjectingFileSystem::log() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Holds the last error injected; choosing another operation does not clear it.
std::optional<FileError> FaultInjectingFileSystem::injected() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return injected_;
}

void FaultInjectingFileSystem::Count(FileOperation operation, const std::string& path,
                                     OpenMode mode) {
  // Logged before the test below, so the failing operation has its number too: on an empty log the
  // first call makes the size 1 and matches fail_at_ = 1.
  log_.push_back({operation, path, mode});
  // A path not seen before starts at 0 and gets 1 here. It is counted even while no path is
  // chosen, since one may be chosen later.
  const std::int64_t on_path = ++operations_on_[path];
  // Both counts start at 1 and only grow, so 0 matches nothing and a choice fires at most once.
  // For calls on /a, /b, /a, the choice of /a with k = 2 fails the third.
  const bool chosen = fail_path_.has_value() ? path == *fail_path_ && on_path == fail_at_
                                             : static_cast<std::int64_t>(log_.size()) == fail_at_;
  if (chosen) {
    // Kept before the throw, so that injected() reports it even where the exception is swallowed,
    // as in Link.
    injected_.emplace(cause_, path);
    throw *injected_;
  }
}

std::unique_ptr<File> FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Count(FileOperation::kOpen, path, mode);
  return std::make_unique<FaultInjectingFile>(*this, base_.Open(path, mode));
}

void FaultInjectingFileSystem::Replace(const std::string& from, const std::string& to) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Counted on `to` alone; the count of `from` does not move.
  Count(FileOperation::kReplace, to);
  base_.Replace(from, to);
}

void FaultInjectingFileSystem::CheckReplaceable(const std::string& to) {
  const std::lock_guard<std::mutex> lock(mutex_);
  base_.CheckReplaceable(to);
}

void FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Count(FileOperation::kRename, to);
  base_.Rename(from, to);
}

bool FaultInjectingFileSystem::Link(const std::string& existing, const std::string& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Only Count stands in the try, so an error thrown by the base's Link still reaches the caller.
  try {
    Count(FileOperation::kLink, name);
  } catch (const FileError&) {
    return false;
  }
  return base_.Link(existing, name);
}

std::unique_ptr<FileLock> FaultInjectingFileSystem::Lock(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Count(FileOperation::kLock, path);
  std::unique_ptr<FileLock> base = base_.Lock(path);
  // Passed on bare, because a wrapper around null would look like a lock obtained. The attempt has
  // been counted all the same.
  if (base == nullptr) return nullptr;
  return std::make_unique<FaultInjectingLock>(*this, std::move(base));
}

void FaultInjectingFileSystem::Remove(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Count(FileOperation::kRemove, path);
  base_.Remove(path);
}

bool FaultInjectingFileSystem::IsDirectory(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return base_.IsDirectory(path);
}

bool FaultInjectingFileSystem::Exists(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return base_.Exists(path);
}

std::optional<std::string> FaultInjectingFileSystem::FindNameIgnoringCase(
    const std::string& directory, std::string_view name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return base_.FindNameIgnoringCase(directory, name);
}

std::string FaultInjectingFileSystem::CurrentDirectory() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return base_.CurrentDirectory();
}

PathStyle FaultInjectingFileSystem::path_style() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return base_.path_style();
}

}  // namespace tavorin
