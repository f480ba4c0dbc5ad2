// A file written beside its target under a temporary name and swapped in whole once it is
// complete, so that the target is at every moment the old file or the new one.
//
// A replacement that keeps the previous target as a backup is a small journal kept in file names,
// each of its states one that the next command can finish:
//
//   1. the new file is written under `temporary` (a file left there by an interruption is
//      incomplete, and the target and the backup are as they were: it is removed);
//   2. once complete and on the disk it is renamed to `ready`: from then on the replacement is
//      decided, and a file of that name is finished by FinishReplacement, never removed;
//   3. the target gets a second name `copy` (a hard link, or a flushed copy where the file system
//      has none), which is renamed over `backup`: the backup's name is replaced in one step,
//      never freed first, and the new file is still whole under `ready`;
//   4. `ready` is renamed over the target.
//
// Where the replacement keeps older generations too (`older`), step 3 first moves the backup down
// the line: the backup is packed (base/packed_file.h) under `packing` and flushed, each older
// generation is renamed one place on, from the first free place back to the newest (where no
// place is free the oldest is replaced by the one before it, which drops it), and `packing` is
// renamed to the first place, with the backup's stamp where its side record still describes it.
// Every rename moves a whole file, so an interruption leaves each
// generation whole under one of the names, at worst with a free place in the line, which the next
// push fills. A backup already packed in the first place (an interrupted step 3) is not packed
// again, and a target that is byte for byte the backup is no new generation.
//
// Once the backup has its new file, the side record `stamp` is replaced by one that describes it
// (by length and CRC-32) with the stamp `replaced`. The stamp only informs: failing to write it
// fails nothing, and a backup that its record does not describe (an interruption between the two)
// has an unknown stamp.
//
// No step removes the only copy of anything: until step 4, the old target is under its own name,
// and the new file under `ready`. Steps 3 and 4 may be repeated as often as they are interrupted:
// until step 4 the target is the old file, so step 3 gives the same backup again.
#ifndef TAVORIN_BASE_FILE_REPLACEMENT_H_
#define TAVORIN_BASE_FILE_REPLACEMENT_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_services.h"
#include "base/packed_file.h"

namespace tavorin {

// The names of a replacement that keeps a backup, all in the target's directory.
struct BackupNames {
  std::string target;
  std::string backup;
  std::string ready;  // the new file, complete and on the disk, on its way to the target
  std::string copy;   // the target's second name, on its way to the backup
  // The older generations, packed, the newest first; empty where only the backup is kept.
  std::vector<std::string> older;
  std::string packing;  // the backup while it is being packed, on its way to older.front()
  // The side record of the backup's stamp (base/packed_file.h) and its temporary name; empty
  // where no stamp is kept. The stamp goes with the backup into the packed generation.
  std::string stamp;
  std::string stamp_temporary;
  // The stamp of the target as it becomes the backup: when and by what it is replaced.
  GenerationStamp replaced;
};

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
  // The same, keeping the previous target as `names.backup` when it is a file that is not empty
  // (steps 2 to 4 above; `names.target` is the target given at the construction). When a step
  // fails before the backup has its new file, the replacement is undone: target and backup are as
  // they were. When one fails after, the new file stays under `names.ready` for the next command
  // to finish (FinishReplacement): it may then be the only copy of the previous backup. Throws
  // FileError.
  void CommitKeepingBackup(const BackupNames& names);

 private:
  void FlushAndClose();

  FileSystem& fs_;
  std::string temporary_;
  std::string target_;
  std::unique_ptr<File> file_;
  bool committed_ = false;
};

// Finishes a replacement that was decided (a file named `names.ready` exists): steps 3 and 4
// above. Throws FileError, leaving a state that a further call finishes.
void FinishReplacement(FileSystem& fs, const BackupNames& names);

// Copies the file `from` to `to`, which is created exclusively, and flushes it to the disk. A
// failure removes what was made of `to`. Throws FileError.
void CopyFile(FileSystem& fs, const std::string& from, const std::string& to);

// The same with the bytes that `write` makes of the file `from` (open for reading) in the new
// file `to`.
void WriteFileFrom(FileSystem& fs, const std::string& from, const std::string& to,
                   const std::function<void(File& in, File& out)>& write);

}  // namespace tavorin

#endif  // TAVORIN_BASE_FILE_REPLACEMENT_H_
