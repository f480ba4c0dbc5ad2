/*
 * Prepares a command that writes into the project directory, stopping at the first refusal. The
 * directory check precedes the lock because taking the lock creates a file there, and the device
 * table is read only once the lock is held.
 */
#include "app/conversion.h"

#include "base/gbk.h"
#include "base/paths.h"

namespace tavorin {

std::unique_ptr<FileLock> LockProject(Workspace& workspace) {
  FileSystem& fs = workspace.fs;
  std::unique_ptr<FileLock> lock =
      fs.Lock(JoinPath(fs.path_style(), workspace.project_directory, kLockFileName));
  if (lock == nullptr) {
    workspace.ui.ShowError("另一个数据转换正在此应用程序目录中进行，请等它结束后再试!"_gbk);
  }
  return lock;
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
  if (!CheckConversionDirectory(workspace, name)) return nullptr;
  std::unique_ptr<FileLock> lock = LockProject(workspace);
  if (lock != nullptr) {
    FileSystem& fs = workspace.fs;
    // Reached only with the lock held, so a nullptr result leaves `devices` as the caller passed
    // it. If loading throws, unwinding destroys `lock` and frees the project.
    LoadDeviceTable(fs, ProjectFilePath(fs, workspace.project_directory, kDeviceFileName), devices);
  }
  return lock;
}

}  // namespace tavorin
