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
    case FileOperation::kRemove:
      return "Remove";
    case FileOperation::kLock:
      return "Lock";
  }
  return "?";
}

class FaultInjectingFileSystem::FaultInjectingFile final : public File {
 public:
  FaultInjectingFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> base)
      : File(base->path()), fs_(fs), base_(std::move(base)) {}

  void Seek(std::uint64_t offset) override {
    fs_.Count(FileOperation::kSeek, path());
    base_->Seek(offset);
  }
  std::size_t Read(void* data, std::size_t size) override {
    fs_.Count(FileOperation::kRead, path());
    return base_->Read(data, size);
  }
  void Write(const void* data, std::size_t size) override {
    fs_.Count(FileOperation::kWrite, path());
    base_->Write(data, size);
  }
  std::uint64_t Length() override {
    fs_.Count(FileOperation::kLength, path());
    return base_->Length();
  }
  void SetLength(std::uint64_t length) override {
    fs_.Count(FileOperation::kSetLength, path());
    base_->SetLength(length);
  }
  void Flush() override {
    fs_.Count(FileOperation::kFlush, path());
    base_->Flush();
  }
  void Close() override {
    try {
      fs_.Count(FileOperation::kClose, path());
    } catch (const FileError&) {
      base_.reset();  // a failed close still gives the file back
      throw;
    }
    base_->Close();
  }

 private:
  FaultInjectingFileSystem& fs_;
  std::unique_ptr<File> base_;
};

void FaultInjectingFileSystem::Count(FileOperation operation, const std::string& path,
                                     OpenMode mode) {
  log_.push_back({operation, path, mode});
  if (operations() == fail_at_) {
    injected_.emplace(cause_, path);
    throw *injected_;
  }
}

std::unique_ptr<File> FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode) {
  Count(FileOperation::kOpen, path, mode);
  return std::make_unique<FaultInjectingFile>(*this, base_.Open(path, mode));
}

void FaultInjectingFileSystem::Replace(const std::string& from, const std::string& to) {
  Count(FileOperation::kReplace, to);
  base_.Replace(from, to);
}

void FaultInjectingFileSystem::ReplaceWithBackup(const std::string& from, const std::string& to,
                                                 const std::string& backup) {
  Count(FileOperation::kReplace, to);
  base_.ReplaceWithBackup(from, to, backup);
}

std::unique_ptr<FileLock> FaultInjectingFileSystem::Lock(const std::string& path) {
  Count(FileOperation::kLock, path);
  return base_.Lock(path);
}

void FaultInjectingFileSystem::Remove(const std::string& path) {
  Count(FileOperation::kRemove, path);
  base_.Remove(path);
}

}  // namespace tavorin
