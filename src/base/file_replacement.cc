#include "base/file_replacement.h"

#include <utility>
#include <vector>

#include "base/packed_file.h"

namespace tavorin {
namespace {

// Removes `path`, ignoring a failure: an error that is being reported matters more.
void RemoveQuietly(FileSystem& fs, const std::string& path) {
  try {
    fs.Remove(path);
  } catch (const FileError&) {
    // Left behind; the next command in the directory removes it.
  }
}

// True when `path` names a file that holds something.
bool HoldsSomething(FileSystem& fs, const std::string& path) {
  if (!fs.Exists(path)) return false;
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadOnly);
  const bool empty = file->Length() == 0;
  file->Close();
  return !empty;
}

// The backup moved down the line of older generations (see the header), unless it is there
// already. Throws FileError, having removed `names.packing`.
void PushBackup(FileSystem& fs, const BackupNames& names) {
  const std::vector<std::string>& older = names.older;
  if (older.empty() || !HoldsSomething(fs, names.backup)) return;
  if (fs.Exists(older.front()) && PackedEquals(fs, older.front(), names.backup)) return;
  // Packed first, so that a failure of the packing (a full disk) drops no generation.
  fs.Remove(names.packing);
  PackFile(fs, names.backup, names.packing, [&](const FileDigest& digest) {
    return names.stamp.empty() ? GenerationStamp{} : ReadStampRecord(fs, names.stamp, digest);
  });
  try {
    std::size_t free = 0;
    while (free + 1 < older.size() && fs.Exists(older[free])) ++free;
    for (std::size_t i = free; i > 0; --i) fs.Rename(older[i - 1], older[i]);
    fs.Rename(names.packing, older.front());
  } catch (const FileError&) {
    RemoveQuietly(fs, names.packing);
    throw;
  }
}

// Step 3: the target, when it holds something, under the backup's name, replacing the previous
// backup in one rename. Throws FileError, having removed `names.copy`; the backup is then as it
// was.
void KeepBackup(FileSystem& fs, const BackupNames& names) {
  // A target that the last step would refuse is refused before the backup changes.
  fs.CheckReplaceable(names.target);
  fs.Remove(names.copy);
  if (!HoldsSomething(fs, names.target)) return;
  // A target that is the backup already is no new generation.
  if (HoldsSomething(fs, names.backup) && SameBytes(fs, names.target, names.backup)) return;
  PushBackup(fs, names);
  try {
    if (!fs.Link(names.target, names.copy)) CopyFile(fs, names.target, names.copy);
    fs.Rename(names.copy, names.backup);
  } catch (const FileError&) {
    RemoveQuietly(fs, names.copy);
    throw;
  }
  if (names.stamp.empty()) return;
  try {
    WriteStampRecord(fs, names.stamp, names.stamp_temporary, names.backup, names.replaced);
  } catch (const FileError&) {
    // The previous record no longer describes the backup: its stamp is unknown.
  }
}

}  // namespace

FileReplacement::FileReplacement(FileSystem& fs, std::string temporary, std::string target)
    : fs_(fs), temporary_(std::move(temporary)), target_(std::move(target)) {
  fs_.Remove(temporary_);
  file_ = fs_.Open(temporary_, OpenMode::kCreateNew);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  file_.reset();
  RemoveQuietly(fs_, temporary_);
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

void FileReplacement::CommitKeepingBackup(const BackupNames& names) {
  FlushAndClose();
  fs_.Replace(temporary_, names.ready);
  committed_ = true;
  try {
    KeepBackup(fs_, names);
  } catch (const FileError&) {
    // The backup is as it was, so the new file is no one's only copy.
    RemoveQuietly(fs_, names.ready);
    throw;
  }
  fs_.Replace(names.ready, names.target);
}

void FinishReplacement(FileSystem& fs, const BackupNames& names) {
  KeepBackup(fs, names);
  fs.Replace(names.ready, names.target);
}

void CopyFile(FileSystem& fs, const std::string& from, const std::string& to) {
  WriteFileFrom(fs, from, to, [](File& in, File& out) { CopyRest(in, out); });
}

void WriteFileFrom(FileSystem& fs, const std::string& from, const std::string& to,
                   const std::function<void(File& in, File& out)>& write) {
  std::unique_ptr<File> in = fs.Open(from, OpenMode::kReadOnly);
  std::unique_ptr<File> out = fs.Open(to, OpenMode::kCreateNew);
  try {
    write(*in, *out);
    in->Close();
    out->Flush();
    out->Close();
  } catch (const FileError&) {
    out.reset();
    RemoveQuietly(fs, to);
    throw;
  }
}

}  // namespace tavorin
