// Win32 file services. GBK paths are converted to UTF-16 through code page 936 and opened with
// the W functions, so a Chinese path works on a Windows of any language.
#include <windows.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "base/file_services.h"
#include "base/wide_text.h"

namespace tavorin {
namespace {

FileCause CauseOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileCause::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileCause::kBadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileCause::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DRIVE_LOCKED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileCause::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return FileCause::kInvalidHandle;
    case ERROR_CANNOT_MAKE:
      return FileCause::kDirectoryFull;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
    case ERROR_SEEK:
      return FileCause::kBadSeek;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_IO_DEVICE:
      return FileCause::kHardwareIo;
    case ERROR_SHARING_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:  // another program holds the file being replaced
      return FileCause::kSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return FileCause::kLockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:  // larger than the file system takes a file
      return FileCause::kDiskFull;
    case ERROR_HANDLE_EOF:
      return FileCause::kEndOfFile;
    default:
      return FileCause::kGeneric;
  }
}

[[noreturn]] void Fail(const std::string& path, DWORD error) {
  throw FileError(CauseOf(error), path);
}

[[noreturn]] void FailWithLastError(const std::string& path) { Fail(path, ::GetLastError()); }

// The UTF-16 form of a GBK path; a path that is not GBK cannot name a file.
std::optional<std::wstring> WidePath(std::string_view path) {
  std::optional<std::wstring> wide = win32::GbkToWideStrict(path);
  if (!wide || wide->empty() || wide->find(L'\0') != std::wstring::npos) return std::nullopt;
  return wide;
}

std::wstring WidePathOrFail(const std::string& path) {
  std::optional<std::wstring> wide = WidePath(path);
  if (!wide) throw FileError(FileCause::kBadPath, path);
  return std::move(*wide);
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr std::size_t kMaxChunk = 1u << 30;

class Win32File final : public File {
 public:
  Win32File(std::string path, HANDLE handle) : File(std::move(path)), handle_(handle) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  void Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      throw FileError(FileCause::kBadSeek, path());
    }
    // Readers of records seek mostly to where their last read ended: no call for those.
    if (position_ == offset) return;
    position_.reset();
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) FailWithLastError(path());
    position_ = offset;
  }

  std::size_t Read(void* data, std::size_t size) override {
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const DWORD chunk = static_cast<DWORD>(size - done < kMaxChunk ? size - done : kMaxChunk);
      DWORD n = 0;
      if (!::ReadFile(handle_, out + done, chunk, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        position_.reset();
        Fail(path(), error);
      }
      if (n == 0) break;
      done += n;
      if (position_) *position_ += n;
    }
    return done;
  }

  void Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const DWORD chunk = static_cast<DWORD>(size - done < kMaxChunk ? size - done : kMaxChunk);
      DWORD n = 0;
      if (!::WriteFile(handle_, in + done, chunk, &n, nullptr)) {
        position_.reset();
        FailWithLastError(path());
      }
      // A disk file takes every byte or fails; nothing written at all means no room.
      if (n == 0) Fail(path(), ERROR_DISK_FULL);
      done += n;
      if (position_) *position_ += n;
    }
  }

  std::uint64_t Length() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) FailWithLastError(path());
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void SetLength(std::uint64_t length) override {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      throw FileError(FileCause::kBadSeek, path());
    }
    // SetEndOfFile cuts or grows at the file pointer; the position is kept, as on POSIX.
    const std::optional<std::uint64_t> kept = position_;
    position_.reset();  // until it is back
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(handle_, zero, &position, FILE_CURRENT)) FailWithLastError(path());
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
      FailWithLastError(path());
    }
    if (!::SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN)) FailWithLastError(path());
    position_ = kept;
  }

  void Flush() override {
    if (!::FlushFileBuffers(handle_)) FailWithLastError(path());
  }

  void Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) FailWithLastError(path());
  }

 private:
  HANDLE handle_;
  // The file pointer as this object last moved it (a new handle's is at the start); unknown
  // after a call that failed.
  std::optional<std::uint64_t> position_ = 0;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    const std::wstring wide = WidePathOrFail(path);
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    switch (mode) {
      case OpenMode::kKeep:
        break;
      case OpenMode::kReplace:
        disposition = CREATE_ALWAYS;
        break;
      case OpenMode::kReadOnly:
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        break;
      case OpenMode::kCreateNew:
        disposition = CREATE_NEW;
        break;
    }
    // No sharing restriction towards other programs. A directory cannot be opened this way: it
    // fails with access denied.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) FailWithLastError(path);
    auto file = std::make_unique<Win32File>(path, handle);
    // A pipe or a device (a name such as NUL or COM1) is no file of the system's.
    if (::GetFileType(handle) != FILE_TYPE_DISK) Fail(path, ERROR_ACCESS_DENIED);
    return file;
  }

  void Replace(const std::string& from, const std::string& to) override {
    const std::wstring wide_from = WidePathOrFail(from);
    const std::wstring wide_to = WidePathOrFail(to);
    const DWORD attributes = TargetAttributes(to, wide_to);
    // The new file takes the attributes of the one it replaces (archive, hidden, system, not
    // indexed); security descriptors, inherited from the directory, are the same for both.
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept) != 0 &&
        !::SetFileAttributesW(wide_from.c_str(), attributes & kKept)) {
      FailWithLastError(from);
    }
    Move(from, wide_from, to, wide_to);
  }

  void CheckReplaceable(const std::string& to) override {
    TargetAttributes(to, WidePathOrFail(to));
  }

  void Rename(const std::string& from, const std::string& to) override {
    Move(from, WidePathOrFail(from), to, WidePathOrFail(to));
  }

  bool Link(const std::string& existing, const std::string& name) override {
    // Fails on FAT and exFAT, which have no links, and wherever the links of a file are at their
    // limit; the copy made instead reports what stands in its way.
    return ::CreateHardLinkW(WidePathOrFail(name).c_str(), WidePathOrFail(existing).c_str(),
                             nullptr) != 0;
  }

  void Remove(const std::string& path) override {
    const std::wstring wide = WidePathOrFail(path);
    if (!::DeleteFileW(wide.c_str())) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Fail(path, error);
    }
  }

  bool IsDirectory(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool Exists(const std::string& path) override {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
  }

  // The file systems of Windows ignore the case of names: the exact name is found anyway.
  std::optional<std::string> FindNameIgnoringCase(const std::string&, std::string_view) override {
    return std::nullopt;
  }

  std::string CurrentDirectory() override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
      if (n == 0) FailWithLastError(".");
      if (n < buffer.size()) {
        buffer.resize(n);
        break;
      }
      buffer.assign(n, L'\0');  // n counts the NUL when the buffer was too small
    }
    std::optional<std::string> gbk = win32::WideToGbk(buffer);
    if (!gbk) throw FileError(FileCause::kBadPath, win32::WideToGbkLossy(buffer));
    return std::move(*gbk);
  }

  std::unique_ptr<FileLock> Lock(const std::string& path) override {
    const std::wstring wide = WidePathOrFail(path);
    // Opened without sharing, the file is the lock itself: no other opening succeeds while it is
    // open, and the system removes it when the handle closes, also when the process is killed.
    // A link at the name is opened itself, never what it points to (FILE_FLAG_OPEN_REPARSE_POINT),
    // so that closing it deletes the link: it is removed, and the lock file made anew.
    for (int attempt = 0;; ++attempt) {
      const HANDLE handle = ::CreateFileW(
          wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
          nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return nullptr;
        Fail(path, error);
      }
      auto lock = std::make_unique<Win32Lock>(handle);
      BY_HANDLE_FILE_INFORMATION information;
      if (!::GetFileInformationByHandle(handle, &information)) FailWithLastError(path);
      const bool planted = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                           information.nNumberOfLinks > 1 ||
                           ::GetFileType(handle) != FILE_TYPE_DISK;
      if (!planted) return lock;
      // Closed, which deletes the link or the second name; what closing does not remove is
      // refused after a few tries.
      if (attempt == 3) Fail(path, ERROR_ACCESS_DENIED);
    }
  }

  PathStyle path_style() const override { return {'\\', true}; }

 private:
  class Win32Lock final : public FileLock {
   public:
    explicit Win32Lock(HANDLE handle) : handle_(handle) {}
    ~Win32Lock() override { ::CloseHandle(handle_); }

   private:
    HANDLE handle_;
  };

  // The attributes of an existing target, or INVALID_FILE_ATTRIBUTES when there is none. A
  // read-only file is refused, as it would not be written, and so is a directory.
  static DWORD TargetAttributes(const std::string& to, const std::wstring& wide_to) {
    const DWORD attributes = ::GetFileAttributesW(wide_to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) Fail(to, error);
      return attributes;
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      Fail(to, ERROR_ACCESS_DENIED);
    }
    return attributes;
  }

  // One rename over whatever has the name `to`, written through to the disk. ReplaceFileW is not
  // used: it promises no single step (it may move the old file away before the new one takes
  // its name), where a rename that replaces is one.
  static void Move(const std::string& from, const std::wstring& wide_from, const std::string& to,
                   const std::wstring& wide_to) {
    if (!::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      Fail(error == ERROR_FILE_NOT_FOUND ? from : to, error);
    }
    // Where both are names of one file, a move may do nothing and succeed (wine renames as POSIX
    // does): the name `from` goes here, as the move would take it.
    if (::GetFileAttributesW(wide_from.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !::DeleteFileW(wide_from.c_str())) {
      FailWithLastError(from);
    }
  }

  static DWORD Attributes(const std::string& path) {
    const std::optional<std::wstring> wide = WidePath(path);
    return wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace tavorin
