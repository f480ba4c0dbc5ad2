/*
 * Checks, locks and repairs a project directory before a conversion works in it. BeginConversion
 * runs the directory check, then LockProject, then loads the device table while the lock is held.
 * LockProject also calls RecoverInterruptedReplacement, which decides by the files it finds and,
 * through ExamineDatabase, by what their headers say. The recovery takes its names from
 * DatabaseReplacementNames, so that it looks for leftovers where a replacement puts them.
 */
#include "app/conversion.h"

#include <chrono>

#include "base/gbk.h"
#include "base/paths.h"
#include "tagdb/database.h"

namespace tavorin {

std::unique_ptr<FileLock> LockProject(Workspace& workspace) {
  FileSystem& fs = workspace.fs;
  std::unique_ptr<FileLock> lock =
      fs.Lock(JoinPath(fs.path_style(), workspace.project_directory, kLockFileName));
  if (lock == nullptr) {
    workspace.ui.ShowError("另一个数据转换正在此应用程序目录中进行，请等它结束后再试!"_gbk);
    return lock;
  }
  // Must follow the locking: the files it removes could otherwise be the working files of a
  // command still running. If it throws, `lock` is destroyed on the way out and the project is
  // free again.
  RecoverInterruptedReplacement(workspace);
  return lock;
}

BackupNames DatabaseReplacementNames(Workspace& workspace, ReplacingCommand command) {
  FileSystem& fs = workspace.fs;
  const std::string& directory = workspace.project_directory;
  // Only the database and its backup are looked up without regard to case, so an existing file
  // keeps its own spelling; the working names are joined as they stand.
  BackupNames names{
      .target = ProjectFilePath(fs, directory, kDatabaseFileName),
      .backup = ProjectFilePath(fs, directory, kBackupFileName),
      .ready = JoinPath(fs.path_style(), directory, kReadyDatabaseFileName),
      .copy = JoinPath(fs.path_style(), directory, kBackupCopyFileName),
      .older = {},
      .packing = JoinPath(fs.path_style(), directory, kPackingFileName),
      .stamp = JoinPath(fs.path_style(), directory, kStampFileName),
      .stamp_temporary = JoinPath(fs.path_style(), directory, kStampTemporaryFileName),
      .replaced = {std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count(),
                   static_cast<std::uint32_t>(command)}};
  // Generation 1 is TAGNAME.BAK, already held in `backup`, so the older ones start with
  // TAGNAME.B02.
  for (int n = 2; n <= kGenerationsKept; ++n) {
    names.older.push_back(JoinPath(fs.path_style(), directory, GenerationFileName(n)));
  }
  return names;
}

namespace {

struct Examined {
  bool signed_database = false;
  bool complete = false;  // as long as its header says, not longer
};

Examined ExamineDatabase(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadOnly);
  Examined examined;
  examined.signed_database = HasValidSignature(*file);
  if (examined.signed_database) {
    const std::int32_t next_index = ReadNextIndex(*file);
    // The lower bound is tested first, so no offset is computed for an index below the user
    // records. With a next index of kFirstUserIndex + 2 the file must end exactly where a third
    // user record would start; a byte less or more makes it incomplete.
    examined.complete =
        next_index >= kFirstUserIndex && file->Length() == UserRecordOffset(next_index);
  }
  // Closed before returning because the caller renames or removes this path next, which Windows
  // can refuse while the file is open.
  file->Close();
  return examined;
}

}  // namespace

void RecoverInterruptedReplacement(Workspace& workspace) {
  FileSystem& fs = workspace.fs;
  UserInterface& ui = workspace.ui;
  const BackupNames names = DatabaseReplacementNames(workspace);
  const std::string temporary =
      JoinPath(fs.path_style(), workspace.project_directory, kNewDatabaseFileName);
  // A backup being packed when the command ended: TAGNAME.BAK is still whole; a stamp being
  // written: TAGNAME.GEN is as it was.
  fs.Remove(names.packing);
  fs.Remove(names.stamp_temporary);
  // TAGNAME.SWP is judged before the other leftovers because it holds a database already decided
  // on; a TAGNAME.NEW beside it is then dropped unexamined.
  if (fs.Exists(names.ready)) {
    if (ExamineDatabase(fs, names.ready).signed_database) {
      fs.Remove(temporary);
      FinishReplacement(fs, names);
      ui.ShowNotice(
          "上次中断的数据转换已完成：新的变量数据库（TAGNAME.SWP）已替换TAGNAME.DB，原数据库保留在TAGNAME.BAK中。"_gbk);
      return;
    }
    fs.Remove(names.ready);
    fs.Remove(names.copy);
    ui.ShowNotice(
        "上次中断的数据转换留下的TAGNAME.SWP不是有效的变量数据库，已删除；TAGNAME.DB和TAGNAME.BAK未改动。"_gbk);
    return;
  }
  // Remembered because the file is gone by the time the notice is chosen: the one about
  // TAGNAME.OLD appears only when no TAGNAME.NEW was found, so that a recovery shows one notice at
  // most.
  const bool copy = fs.Exists(names.copy);
  if (copy) fs.Remove(names.copy);
  if (fs.Exists(temporary)) {
    const bool no_database = !fs.Exists(names.target);
    // The file is examined only when a name is free to take it. If both names are missing,
    // TAGNAME.DB gets it and the backup stays missing; in either case the rename overwrites no
    // existing database.
    if ((no_database || !fs.Exists(names.backup)) && ExamineDatabase(fs, temporary).complete) {
      fs.Rename(temporary, no_database ? names.target : names.backup);
      ui.ShowNotice(
          no_database
              ? "上次中断的数据转换已完成：TAGNAME.NEW中完整的变量数据库已成为TAGNAME.DB。"_gbk
              : "上次中断的数据转换留下的TAGNAME.NEW是完整的变量数据库，已保留为TAGNAME.BAK。"_gbk);
      return;
    }
    fs.Remove(temporary);
    ui.ShowNotice(
        "上次中断的数据转换已撤销：未完成的TAGNAME.NEW已删除，TAGNAME.DB和TAGNAME.BAK未改动。"_gbk);
    return;
  }
  if (copy) {
    ui.ShowNotice(
        "上次中断的数据转换已撤销：TAGNAME.OLD已删除，TAGNAME.DB和TAGNAME.BAK未改动。"_gbk);
  }
}

bool CheckConversionDirectory(Workspace& workspace, std::string_view name) {
  FileSystem& fs = workspace.fs;
  const std::string& directory = workspace.project_directory;
  if (!ProjectDirectoryExists(fs, directory)) {
    workspace.ui.ShowError(NoProjectDirectoryMessage());
    return false;
  }
  if (!ProjectDirectoryFits(fs.path_style(), directory, name)) {
    workspace.ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kTooLong));
    return false;
  }
  return true;
}

std::unique_ptr<FileLock> BeginConversion(Workspace& workspace, std::string_view name,
                                          DeviceTable& devices) {
  // Checked before locking, so a refused directory gets no lock file and `devices` is left
  // untouched.
  if (!CheckConversionDirectory(workspace, name)) return nullptr;
  std::unique_ptr<FileLock> lock = LockProject(workspace);
  if (lock != nullptr) {
    FileSystem& fs = workspace.fs;
    LoadDeviceTable(fs, ProjectFilePath(fs, workspace.project_directory, kDeviceFileName), devices);
  }
  return lock;
}

}  // namespace tavorin
