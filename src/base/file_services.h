// The file seam: every file operation of the system goes through FileSystem and File.
//
// One implementation per platform (file_services_posix.cc, file_services_win32.cc) is chosen by
// the build; tests and fuzz targets use an in-memory one and wrap it to inject faults. Paths are
// GBK byte strings; an implementation converts them to what its platform expects.
//
// Every failure throws FileError, which carries the cause and the path of the file and renders
// the message that the user sees.
//
// Files are replaced whole: a command writes the new file beside its target under a temporary
// name (OpenMode::kCreateNew), flushes it, and swaps it in with Replace, so that the target is at
// every moment complete, the old file or the new one. A replacement that keeps the previous file
// as a backup is a short series of such steps (base/file_replacement.h).
#ifndef TAVORIN_BASE_FILE_SERVICES_H_
#define TAVORIN_BASE_FILE_SERVICES_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

enum class FileCause {
  kGeneric,
  kNotFound,
  kBadPath,
  kTooManyOpenFiles,
  kAccessDenied,
  kInvalidHandle,
  kDirectoryFull,
  kBadSeek,
  kHardwareIo,
  kSharingViolation,
  kLockViolation,
  kDiskFull,
  kEndOfFile,
};

// The GBK message text of a cause, with %1 standing for the path.
std::string_view FileCauseText(FileCause cause);

class FileError : public std::exception {
 public:
  FileError(FileCause cause, std::string path);

  FileCause cause() const { return cause_; }
  // The GBK path of the file.
  const std::string& path() const { return path_; }
  // The GBK message: the cause's text with %1 replaced by the path.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FileCause cause_;
  std::string path_;
  std::string message_;
};

enum class OpenMode {
  kKeep,       // read and write; created empty when missing, never truncated
  kReplace,    // read and write; created, or emptied when it exists
  kReadOnly,   // read only; never created: a missing file is kNotFound
  kCreateNew,  // read and write; created here and now: anything of that name, a link included,
               // fails the opening (kAccessDenied), so nothing is ever written through it
};

// An open file. Binary, with no sharing restriction towards other programs. Only regular files
// are opened: a directory, a pipe or a device is refused (kAccessDenied) without waiting for
// it. Every method throws FileError on failure. The destructor closes a file that is still open and
// ignores any error, so a file is closed when a FileError unwinds the command that opened it.
class File {
 public:
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Positions the file at `offset` bytes from its start.
  virtual void Seek(std::uint64_t offset) = 0;
  // Reads up to `size` bytes at the current position and returns how many were read: fewer, or
  // none, at the end of the file, without failing. Bytes of `data` past those read are untouched.
  virtual std::size_t Read(void* data, std::size_t size) = 0;
  // Writes `size` bytes at the current position; writing past the end extends the file.
  virtual void Write(const void* data, std::size_t size) = 0;
  virtual std::uint64_t Length() = 0;
  // Grows the file with zero bytes or cuts it.
  virtual void SetLength(std::uint64_t length) = 0;
  // Returns once everything written has reached the disk (fsync, FlushFileBuffers).
  virtual void Flush() = 0;
  // Closes the file and reports a failure to do so. Nothing may be called after Close.
  virtual void Close() = 0;

  const std::string& path() const { return path_; }

  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

 protected:
  explicit File(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

// Copies the rest of `in`, from its current position to its end, to `out` at its current position,
// and returns the number of bytes copied. Throws FileError.
std::uint64_t CopyRest(File& in, File& out);

// A lock held on a lock file (FileSystem::Lock). Destroying it removes the file and ends the
// lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 protected:
  FileLock() = default;
};

// How the platform spells paths.
struct PathStyle {
  char separator;      // '\\' on Windows, '/' on POSIX
  bool drive_letters;  // "C:\" is a root
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  // Replaces the file `to` by the file `from` in one step, so that `to` always names a complete
  // file, the old one or the new one; `from` no longer exists afterwards. Where `to` exists it
  // must be a file the user may write (a read-only one is refused with kAccessDenied, as
  // writing it would be; a file without any write permission is refused for the administrator
  // too), and the new file takes over its permissions (the mode bits, and the owner and group
  // where the process may set them; on Windows its attributes). Where `to` does not exist, `from`
  // is renamed. A
  // failure names the file it concerns: `from` when that is missing, else `to`.
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  // Throws the FileError that Replace(..., `to`) would throw for `to` itself (a read-only file,
  // anything but a file); nothing when `to` does not exist or may be replaced.
  virtual void CheckReplaceable(const std::string& to) = 0;
  // Moves the file `from` to the name `to` in one step, replacing any file of that name, so that
  // `to` always names a complete file; the file keeps its own permissions. Used for the steps of
  // a replacement that keeps a backup (FinishReplacement). A failure names `from` when that is
  // missing, else `to`.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Makes `name`, which must not exist, a second name of the file `existing`. False, changing
  // nothing, where that cannot be done: a file system without hard links (FAT, exFAT), a link
  // count at its limit, no room for the entry, an I/O error. The caller then makes a copy, whose
  // writing reports a cause that stands.
  virtual bool Link(const std::string& existing, const std::string& name) = 0;
  // Removes a file; a missing file is no error.
  virtual void Remove(const std::string& path) = 0;
  // True when the path names an existing directory, whatever its attributes.
  virtual bool IsDirectory(const std::string& path) = 0;
  // True when the path names an existing file or directory.
  virtual bool Exists(const std::string& path) = 0;
  // The name of an entry of `directory` that equals `name` but for the case of Latin letters, if
  // there is one. On file systems that ignore case anyway it may return nullopt.
  virtual std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                          std::string_view name) = 0;
  // Takes the lock file `path` for this process: created when missing, held until the returned
  // lock is destroyed, which also removes the file; the operating system releases it when the
  // process ends in any way. nullptr, at once, when another holder has it.
  virtual std::unique_ptr<FileLock> Lock(const std::string& path) = 0;
  // The current directory of the process.
  virtual std::string CurrentDirectory() = 0;
  virtual PathStyle path_style() const = 0;
};

// The file system of the platform the program was built for.
FileSystem& PlatformFileSystem();

}  // namespace tavorin

#endif  // TAVORIN_BASE_FILE_SERVICES_H_
