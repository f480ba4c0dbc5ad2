#include "check/check_command.h"

#include "app/conversion.h"
#include "base/gbk.h"
#include "check/check_report.h"

namespace tavorin {

Outcome CheckCommand(Workspace& workspace, CheckResult& result) {
  return RunCommand(workspace.ui, [&] {
    FileSystem& fs = workspace.fs;
    DeviceTable devices;
    if (!BeginConversion(workspace, devices)) return Outcome::kFailed;
    const std::string& directory = workspace.project_directory;
    if (!ProjectDirectoryFits(fs.path_style(), directory, kCsvFileName)) {
      workspace.ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kTooLong));
      return Outcome::kFailed;
    }
    const std::string csv_path = ProjectFilePath(fs, directory, kCsvFileName);
    if (!fs.Exists(csv_path)) {
      workspace.ui.ShowError("EXCEL文件(TAGNAME.CSV)不存在!"_gbk);
      return Outcome::kFailed;
    }
    result = CheckTags(fs, csv_path, ProjectFilePath(fs, directory, kDatabaseFileName), devices);
    return Outcome::kDone;
  });
}

QuestionPreface CheckSummaryPreface(Workspace& workspace) {
  return [&workspace](const DeviceTable& devices) {
    FileSystem& fs = workspace.fs;
    const std::string& directory = workspace.project_directory;
    return CheckSummary(CheckTags(fs, ProjectFilePath(fs, directory, kCsvFileName),
                                  ProjectFilePath(fs, directory, kDatabaseFileName), devices));
  };
}

}  // namespace tavorin
