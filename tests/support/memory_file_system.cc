/*
 * Each path maps to a shared byte string, and Open hands that same string to a MemoryFile, so open
 * files and hard links see one another's writes at once. Rename, Remove and the release of a lock
 * change the map, not the bytes, which live on while an open file or another name holds them.
 * Files opened here and locks point back into the file system, so it must outlive them.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace tavorin {

class MemoryFileSystem::MemoryFile final : public File {
 public:
  // `open_files`, when given, counts the file while it is open.
  MemoryFile(std::string path, std::shared_ptr<std::string> bytes, bool writable, int* open_files)
      : File(std::move(path)),
        bytes_(std::move(bytes)),
        writable_(writable),
        open_files_(open_files) {
    if (open_files_ != nullptr) ++*open_files_;
  }
  ~MemoryFile() override { Close(); }

  void Seek(std::uint64_t offset) override { position_ = offset; }

  std::size_t Read(void* data, std::size_t size) override {
    // Also keeps the unsigned subtraction below from wrapping when the position lies past the end.
    // With 10 bytes and position 8, a read of 5 gives 2.
    if (position_ >= bytes_->size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, bytes_->size() - position_);
    std::memcpy(data, bytes_->data() + position_, n);
    position_ += n;
    return n;
  }

  void Write(const void* data, std::size_t size) override {
    if (!writable_) throw FileError(FileCause::kAccessDenied, path());
    // An empty write past the end must not lengthen the file, as the resize below would.
    if (size == 0) return;
    // Only grows the file, filling a gap with zeros: 3 bytes, position 5 and 2 bytes written give
    // 7, with bytes 3 and 4 zero.
    if (bytes_->size() < position_ + size) bytes_->resize(position_ + size);
    std::memcpy(bytes_->data() + position_, data, size);
    position_ += size;
  }

  std::uint64_t Length() override { return bytes_->size(); }

  void SetLength(std::uint64_t length) override {
    if (!writable_) throw FileError(FileCause::kAccessDenied, path());
    // Cuts or extends with zeros. The position stays, and after a cut it may lie past the end.
    bytes_->resize(length);
  }

  // Writes go straight into the shared string, so nothing is pending.
  void Flush() override {}

  void Close() override {
    // The open_ flag lets an explicit Close and the destructor's both run while the count drops
    // once.
    if (open_ && open_files_ != nullptr) --*open_files_;
    open_ = false;
  }

 private:
  std::shared_ptr<std::string> bytes_;
  bool writable_;
  int* open_files_;
  bool open_ = true;
  std::uint64_t position_ = 0;
};

// Binds a new string, so files opened earlier keep the old bytes. A read-only mark is neither
// checked nor changed.
void MemoryFileSystem::SetFile(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

// Points at the live string, so later writes show through it; it is valid only while a name or an
// open file holds that string.
const std::string* MemoryFileSystem::FileBytes(const std::string& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second.get();
}

std::unique_ptr<File> MemoryFileSystem::Open(const std::string& path, OpenMode mode) {
  if (directories_.count(path) != 0) throw FileError(FileCause::kAccessDenied, path);
  auto it = files_.find(path);
  if (mode == OpenMode::kCreateNew && it != files_.end()) {
    throw FileError(FileCause::kAccessDenied, path);
  }
  const bool read_only = read_only_.count(path) != 0;
  // The mark belongs to the path, so it also stops the creation of a file there.
  if (mode != OpenMode::kReadOnly && read_only) throw FileError(FileCause::kAccessDenied, path);
  if (it == files_.end()) {
    if (mode == OpenMode::kReadOnly) throw FileError(FileCause::kNotFound, path);
    const std::size_t slash = path.rfind(style_.separator);
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    // For /d/a the parent is /d, found by the first lookup. For /a it is empty, and the second
    // lookup finds the root as "/". A path without a separator is refused.
    if (slash == std::string::npos ||
        (directories_.count(parent) == 0 && directories_.count(parent + style_.separator) == 0)) {
      throw FileError(FileCause::kBadPath, path);
    }
    it = files_.emplace(path, std::make_shared<std::string>()).first;
  }
  // Emptied in place, so the file's other links and open readers see it empty too.
  if (mode == OpenMode::kReplace) it->second->clear();
  return std::make_unique<MemoryFile>(path, it->second, mode != OpenMode::kReadOnly, &open_files_);
}

std::unique_ptr<File> MemoryFileSystem::FileOf(std::string path, std::string bytes) {
  return std::make_unique<MemoryFile>(
      std::move(path), std::make_shared<std::string>(std::move(bytes)), false, nullptr);
}

// Both checks come before the rename, so a refusal changes nothing. Rename alone would overwrite a
// read-only target.
void MemoryFileSystem::Replace(const std::string& from, const std::string& to) {
  if (files_.count(from) == 0) throw FileError(FileCause::kNotFound, from);
  CheckReplaceable(to);
  Rename(from, to);
}

void MemoryFileSystem::CheckReplaceable(const std::string& to) {
  if (read_only_.count(to) != 0 || directories_.count(to) != 0) {
    throw FileError(FileCause::kAccessDenied, to);
  }
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) throw FileError(FileCause::kNotFound, from);
  if (directories_.count(to) != 0) throw FileError(FileCause::kAccessDenied, to);
  if (from == to) return;
  // Taken before the erase invalidates `it`. The string itself is the same, so files open on it
  // follow the rename.
  std::shared_ptr<std::string> bytes = it->second;
  files_.erase(it);
  files_[to] = std::move(bytes);
  // The mark goes with the file.
  const bool read_only = read_only_.erase(from) != 0;
  read_only_.erase(to);
  if (read_only) read_only_.insert(to);
}

bool MemoryFileSystem::Link(const std::string& existing, const std::string& name) {
  const auto it = files_.find(existing);
  if (!links_ || it == files_.end() || files_.count(name) != 0 || directories_.count(name) != 0) {
    return false;
  }
  // The names share bytes until one is bound anew: after Link(/a, /b), Rename(/c, /a) leaves the
  // old bytes under /b.
  files_[name] = it->second;
  return true;
}

std::unique_ptr<FileLock> MemoryFileSystem::Lock(const std::string& path) {
  if (locked_.count(path) != 0) return nullptr;
  // Creates an absent lock file. If that throws, locked_ has not been touched and no lock is left
  // behind.
  if (files_.count(path) == 0) Open(path, OpenMode::kKeep)->Close();
  locked_.insert(path);
  return std::make_unique<MemoryLock>(*this, path);
}

MemoryFileSystem::MemoryLock::~MemoryLock() {
  // The release deletes the file as well, even one that existed before the lock.
  fs_.locked_.erase(path_);
  fs_.files_.erase(path_);
}

void MemoryFileSystem::Remove(const std::string& path) { files_.erase(path); }

bool MemoryFileSystem::IsDirectory(const std::string& path) {
  return directories_.count(path) != 0;
}

bool MemoryFileSystem::Exists(const std::string& path) {
  return files_.count(path) != 0 || directories_.count(path) != 0;
}

std::optional<std::string> MemoryFileSystem::FindNameIgnoringCase(const std::string& directory,
                                                                  std::string_view name) {
  const auto lower = [](std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  // Ending in a separator, the prefix /d/ does not match /data/x.
  const std::string prefix = directory.empty() || directory.back() == style_.separator
                                 ? directory
                                 : directory + style_.separator;
  for (const auto& [path, bytes] : files_) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string entry = path.substr(prefix.size());
    // A further separator means a file in a subdirectory: under /d, the path /d/s/x gives s/x and
    // is passed over.
    if (entry.find(style_.separator) == std::string::npos &&
        lower(entry) == lower(std::string(name))) {
      // The stored spelling, not the one asked for. If several differ only in case, the first in
      // the map's byte order wins.
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace tavorin
