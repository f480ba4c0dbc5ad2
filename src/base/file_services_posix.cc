// POSIX file services. GBK paths are converted to UTF-8, the encoding of file names here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/file_services.h"
#include "base/gbk.h"

namespace tavorin {
namespace {

FileCause CauseOf(int error) {
  switch (error) {
    case ENOENT:
      return FileCause::kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return FileCause::kBadPath;
    case EMFILE:
    case ENFILE:
      return FileCause::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return FileCause::kAccessDenied;
    case EBADF:
      return FileCause::kInvalidHandle;
    case ESPIPE:
    case EOVERFLOW:
    case EFBIG:
      return FileCause::kBadSeek;
    case EIO:
      return FileCause::kHardwareIo;
    case ETXTBSY:
    case EBUSY:
      return FileCause::kSharingViolation;
    case EDEADLK:
    case ENOLCK:
      return FileCause::kLockViolation;
    case ENOSPC:
    case EDQUOT:
      return FileCause::kDiskFull;
    default:
      return FileCause::kGeneric;
  }
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileError(CauseOf(error), path);
}

// The UTF-8 form of a GBK path; a path that is not GBK cannot name a file.
std::string NativePath(const std::string& path) {
  std::optional<std::string> native = GbkToUtf8Strict(path);
  if (!native || native->find('\0') != std::string::npos) {
    throw FileError(FileCause::kBadPath, path);
  }
  return std::move(*native);
}

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // The position is kept here and every read and write is positional: no seek of its own.
  void Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX))
      throw FileError(FileCause::kBadSeek, path());
    position_ = offset;
  }

  std::size_t Read(void* data, std::size_t size) override {
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, out + done, size - done, Offset(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(path(), errno);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    position_ += done;
    return done;
  }

  void Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, in + done, size - done, Offset(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(path(), errno);
      }
      done += static_cast<std::size_t>(n);
    }
    position_ += done;
  }

  std::uint64_t Length() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(path(), errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void SetLength(std::uint64_t length) override {
    if (length > static_cast<std::uint64_t>(LLONG_MAX))
      throw FileError(FileCause::kBadSeek, path());
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) Fail(path(), errno);
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(path(), errno);
  }

 private:
  off_t Offset(std::size_t done) const {
    const std::uint64_t offset = position_ + done;
    if (offset > static_cast<std::uint64_t>(LLONG_MAX))
      throw FileError(FileCause::kBadSeek, path());
    return static_cast<off_t>(offset);
  }

  int fd_;
  std::uint64_t position_ = 0;
};

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    const std::string native = NativePath(path);
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kKeep:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::kReplace:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
    }
    int fd;
    do {
      fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(path, errno);
    auto file = std::make_unique<PosixFile>(path, fd);
    // A directory opens for reading (not for writing); it is no file of the system's.
    struct stat st {};
    if (mode == OpenMode::kReadOnly && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
      throw FileError(FileCause::kAccessDenied, path);
    }
    return file;
  }

  void Replace(const std::string& from, const std::string& to) override {
    const std::string native_to = NativePath(to);
    if (::rename(NativePath(from).c_str(), native_to.c_str()) != 0) Fail(to, errno);
  }

  void Remove(const std::string& path) override {
    if (::unlink(NativePath(path).c_str()) != 0 && errno != ENOENT) Fail(path, errno);
  }

  bool IsDirectory(const std::string& path) override {
    std::optional<std::string> native = GbkToUtf8Strict(path);
    struct stat st {};
    return native && !native->empty() && ::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool Exists(const std::string& path) override {
    std::optional<std::string> native = GbkToUtf8Strict(path);
    struct stat st {};
    return native && !native->empty() && ::stat(native->c_str(), &st) == 0;
  }

  std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                  std::string_view name) override {
    std::optional<std::string> native_dir = GbkToUtf8Strict(directory);
    std::optional<std::string> native_name = GbkToUtf8Strict(name);
    if (!native_dir || !native_name) return std::nullopt;
    DIR* dir = ::opendir(native_dir->c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
      if (AsciiEqualIgnoringCase(entry->d_name, *native_name)) {
        found = Utf8ToGbk(entry->d_name);
        if (found) break;
      }
    }
    ::closedir(dir);
    return found;
  }

  std::string CurrentDirectory() override {
    std::string buffer(PATH_MAX, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) Fail(".", errno);
    buffer.resize(buffer.find('\0'));
    std::optional<std::string> gbk = Utf8ToGbk(buffer);
    if (!gbk) {
      std::size_t replaced = 0;
      std::string shown;
      AppendUtf8AsGbk(buffer, shown, replaced);
      throw FileError(FileCause::kBadPath, shown);
    }
    return std::move(*gbk);
  }

  PathStyle path_style() const override { return {'/', false}; }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tavorin
