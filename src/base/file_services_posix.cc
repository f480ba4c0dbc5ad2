// POSIX file services. GBK paths are converted to UTF-8, the encoding of file names here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
    case EFBIG:  // larger than the process may make a file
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

// A new file that the caller flushes at the end is handed to the disk as it grows, in steps of
// this many bytes, so that the flush waits only for the last of them.
constexpr std::uint64_t kWriteBackStep = 4 << 20;

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd, bool write_back)
      : File(std::move(path)), fd_(fd), write_back_(write_back) {}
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
    if (write_back_ && position_ >= written_back_ + kWriteBackStep) StartWriteBack();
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

  void Flush() override {
    if (::fsync(fd_) != 0) Fail(path(), errno);
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(path(), errno);
  }

 private:
  // Starts the writing of what lies between the last step and the position, without waiting.
  void StartWriteBack() {
#if defined(__linux__)
    ::sync_file_range(fd_, static_cast<off_t>(written_back_),
                      static_cast<off_t>(position_ - written_back_), SYNC_FILE_RANGE_WRITE);
#endif
    written_back_ = position_;
  }

  off_t Offset(std::size_t done) const {
    const std::uint64_t offset = position_ + done;
    if (offset > static_cast<std::uint64_t>(LLONG_MAX))
      throw FileError(FileCause::kBadSeek, path());
    return static_cast<off_t>(offset);
  }

  int fd_;
  bool write_back_;
  std::uint64_t position_ = 0;
  std::uint64_t written_back_ = 0;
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
    // Without blocking: the opening of a pipe would wait for its other end.
    int flags = O_CLOEXEC | O_NONBLOCK;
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
      case OpenMode::kCreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    }
    const int fd = OpenFd(native, flags);
    if (fd < 0) Fail(path, errno);
    auto file = std::make_unique<PosixFile>(path, fd, mode == OpenMode::kCreateNew);
    // A directory opens for reading, a pipe or a device for anything: none is a file of the
    // system's.
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError(FileCause::kAccessDenied, path);
    return file;
  }

  void Replace(const std::string& from, const std::string& to) override {
    const std::string native_from = NativePath(from);
    const std::string native_to = NativePath(to);
    PrepareTarget(from, native_from, to, native_to);
    Rename(from, native_from, to, native_to);
  }

  void CheckReplaceable(const std::string& to) override {
    struct stat target {};
    CheckTarget(to, NativePath(to), target);
  }

  void Rename(const std::string& from, const std::string& to) override {
    Rename(from, NativePath(from), to, NativePath(to));
  }

  bool Link(const std::string& existing, const std::string& name) override {
    // Any failure: EPERM, ENOTSUP or EOPNOTSUPP where the file system has no links, EXDEV, EMLINK,
    // ENOSPC, EIO; the copy made instead reports what stands in its way.
    return ::link(NativePath(existing).c_str(), NativePath(name).c_str()) == 0;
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

  std::unique_ptr<FileLock> Lock(const std::string& path) override {
    const std::string native = NativePath(path);
    for (;;) {
      // Anything but a file of its own at the name (a symbolic link, dangling or not, a second
      // name of another file, a pipe) is no lock of the system's: it is removed, never followed,
      // and the lock file made anew. A holder's lock file has one name only.
      struct stat planted {};
      if (::lstat(native.c_str(), &planted) == 0 &&
          (!S_ISREG(planted.st_mode) || planted.st_nlink > 1)) {
        if (::unlink(native.c_str()) != 0 && errno != ENOENT) Fail(path, errno);
        continue;
      }
      // Made exclusively where nothing is; a lock file that is there is opened as it is.
      int fd = OpenFd(native, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == EEXIST) {
        fd = OpenFd(native, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      }
      // Gone or replaced meanwhile: looked at again.
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;
      if (fd < 0) Fail(path, errno);
      auto lock = std::make_unique<PosixLock>(fd);
      struct stat held {};
      if (::fstat(fd, &held) != 0) Fail(path, errno);
      if (!S_ISREG(held.st_mode) || held.st_nlink > 1) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return nullptr;
        Fail(path, errno);
      }
      // A holder that ended meanwhile removed the file it held; another may have made a new one.
      struct stat named {};
      if (::stat(native.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        lock->Own(native);
        return lock;
      }
    }
  }

  PathStyle path_style() const override { return {'/', false}; }

 private:
  class PosixLock final : public FileLock {
   public:
    explicit PosixLock(int fd) : fd_(fd) {}
    // The file goes while it is still locked, so that no one takes a lock on a removed file.
    ~PosixLock() override {
      if (!owned_path_.empty()) ::unlink(owned_path_.c_str());
      ::close(fd_);
    }
    // The lock is held on the file of that name, which is removed at the end.
    void Own(std::string native_path) { owned_path_ = std::move(native_path); }

   private:
    int fd_;
    std::string owned_path_;
  };

  static int OpenFd(const std::string& native, int flags) {
    int fd;
    do {
      fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  // Fills `target` with what an existing `to` is; false when there is none. A file that the user
  // may not write is refused, and so is one without any write permission for the administrator,
  // who may write anything.
  static bool CheckTarget(const std::string& to, const std::string& native_to,
                          struct stat& target) {
    if (::stat(native_to.c_str(), &target) != 0) {
      if (errno == ENOENT) return false;
      Fail(to, errno);
    }
    if (!S_ISREG(target.st_mode) || (target.st_mode & 0222) == 0) {
      throw FileError(FileCause::kAccessDenied, to);
    }
    if (::faccessat(AT_FDCWD, native_to.c_str(), W_OK, AT_EACCESS) != 0) Fail(to, errno);
    return true;
  }

  // Checks an existing target and gives `from` its owner, group and permission bits: the owner
  // and group where the process may set them (the administrator, or a group of the user's), the
  // bits where they differ (a file system such as FAT refuses to change them, and has but one
  // set). False when there is no target.
  static bool PrepareTarget(const std::string& from, const std::string& native_from,
                            const std::string& to, const std::string& native_to) {
    struct stat target {};
    if (!CheckTarget(to, native_to, target)) return false;
    const int fd = OpenFd(native_from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail(from, errno);
    struct stat made {};
    int changed = ::fstat(fd, &made);
    if (changed == 0 && (made.st_uid != target.st_uid || made.st_gid != target.st_gid)) {
      if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
        // Refused (EPERM) to a user who may not give the file away: the new file stays theirs.
      }
    }
    if (changed == 0 && (made.st_mode & 07777) != (target.st_mode & 07777)) {
      changed = ::fchmod(fd, target.st_mode & 07777);
    }
    const int error = errno;
    ::close(fd);
    if (changed != 0) Fail(from, error);
    return true;
  }

  static void Rename(const std::string& from, const std::string& native_from, const std::string& to,
                     const std::string& native_to) {
    if (::rename(native_from.c_str(), native_to.c_str()) != 0) {
      Fail(errno == ENOENT ? from : to, errno);
    }
    // Where both are names of one file (a backup that is already a second name of the database),
    // rename does nothing and succeeds: the name `from` goes here, as a rename would take it.
    struct stat left {};
    if (::lstat(native_from.c_str(), &left) == 0 && ::unlink(native_from.c_str()) != 0) {
      Fail(from, errno);
    }
    FlushDirectoryOf(native_to);
  }

  // Brings the directory's new entries to the disk, so that a power cut right after a replacement
  // cannot bring the previous file back under the target's name. The replacement is done by then,
  // so a file system that cannot flush a directory (some refuse with EINVAL) is no failure.
  static void FlushDirectoryOf(const std::string& native_path) {
    const std::size_t slash = native_path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : native_path.substr(0, slash);
    const int fd = OpenFd(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tavorin
