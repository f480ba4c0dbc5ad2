// An in-memory FileSystem for tests and fuzz targets: files are byte strings, directories a set of
// paths, and a file can be marked read-only. A name is bound to its bytes as a directory entry is
// to its file: a rename moves them, a hard link shares them, so that the steps of a replacement
// with a backup are each a step of their own here too. A lock taken through Lock stands for one
// that another process holds while the test keeps it.
//
// Not safe for threads: where a command uses files from two threads, a FaultInjectingFileSystem
// in front of it lets one thread in at a time.
#ifndef TAVORIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define TAVORIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/file_services.h"

namespace tavorin {

class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(PathStyle style = {'/', false}) : style_(style) {}

  // Test set-up and inspection.
  void AddDirectory(const std::string& path) { directories_.insert(path); }
  void SetFile(const std::string& path, std::string bytes);
  // The file's bytes, or nullptr when it does not exist.
  const std::string* FileBytes(const std::string& path) const;
  void SetReadOnly(const std::string& path) { read_only_.insert(path); }
  void SetCurrentDirectory(std::string path) { current_ = std::move(path); }
  // Makes the file system one without hard links, as FAT is: Link fails.
  void SetLinksSupported(bool supported) { links_ = supported; }
  // The number of files open now.
  int open_files() const { return open_files_; }

  // A read-only file named `path` that holds `bytes` and belongs to no file system, for the
  // tests of the code that reads a File.
  static std::unique_ptr<File> FileOf(std::string path, std::string bytes);

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  void Replace(const std::string& from, const std::string& to) override;
  void CheckReplaceable(const std::string& to) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Link(const std::string& existing, const std::string& name) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  void Remove(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                  std::string_view name) override;
  std::string CurrentDirectory() override { return current_; }
  PathStyle path_style() const override { return style_; }

 private:
  class MemoryFile;
  class MemoryLock final : public FileLock {
   public:
    MemoryLock(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    ~MemoryLock() override;

   private:
    MemoryFileSystem& fs_;
    std::string path_;
  };

  PathStyle style_;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> directories_;
  std::set<std::string> read_only_;
  std::set<std::string> locked_;
  std::string current_ = "/";
  int open_files_ = 0;
  bool links_ = true;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
