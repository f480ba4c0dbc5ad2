#include "app/conversion.h"

namespace tavorin {

bool BeginConversion(Workspace& workspace, DeviceTable& devices) {
  FileSystem& fs = workspace.fs;
  const std::string& directory = workspace.project_directory;
  if (!ProjectDirectoryExists(fs, directory)) {
    workspace.ui.ShowError(NoProjectDirectoryMessage());
    return false;
  }
  if (!ProjectDirectoryFits(fs.path_style(), directory)) {
    workspace.ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kTooLong));
    return false;
  }
  LoadDeviceTable(fs, ProjectFilePath(fs, directory, kDeviceFileName), devices);
  return true;
}

}  // namespace tavorin
