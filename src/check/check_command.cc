#include "check/check_command.h"

#include <memory>

#include "app/conversion.h"
#include "app/format.h"
#include "base/gbk.h"
#include "base/message.h"
#include "check/check_report.h"
#include "check/database_rows.h"

namespace tavorin {
namespace {

// Checks the file that the import of `format` reads. Throws FileError and WorkbookError.
CheckResult CheckSource(Workspace& workspace, Format format, const DeviceTable& devices) {
  FileSystem& fs = workspace.fs;
  const std::string& directory = workspace.project_directory;
  const std::string_view source_name = InfoOf(format).file_name;
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  std::unique_ptr<File> source =
      fs.Open(ProjectFilePath(fs, directory, source_name), OpenMode::kReadOnly);
  std::unique_ptr<RowSource> rows = OpenRowSource(*source, format);
  CheckResult result = CheckTags(fs, *rows, source_name, database_path, devices);
  rows.reset();  // a workbook's rows may be being read ahead from the file
  source->Close();
  return result;
}

}  // namespace

Outcome CheckCommand(Workspace& workspace, CheckResult& result, Format format) {
  return RunCommand(workspace.ui, [&] {
    FileSystem& fs = workspace.fs;
    DeviceTable devices;
    const std::string_view source_name = InfoOf(format).file_name;
    // Only reads: no lock, so that it runs in a read-only project and beside a conversion.
    if (!CheckConversionDirectory(workspace, source_name)) return Outcome::kFailed;
    const std::string& directory = workspace.project_directory;
    LoadDeviceTable(fs, ProjectFilePath(fs, directory, kDeviceFileName), devices);
    if (!fs.Exists(ProjectFilePath(fs, directory, source_name))) {
      workspace.ui.ShowError(InfoOf(format).missing_message);
      return Outcome::kFailed;
    }
    result = CheckSource(workspace, format, devices);
    return Outcome::kDone;
  });
}

QuestionPreface CheckSummaryPreface(Workspace& workspace, Format format) {
  return [&workspace, format](const DeviceTable& devices) {
    const CheckResult result = CheckSource(workspace, format, devices);
    // An import that would empty a database of tags says so first, in words.
    std::string text;
    if (result.tags == 0 && result.database_tags > 0) {
      AppendMessage(text,
                    "本次导入将删除变量数据库中的全部%1个变量，新的变量数据库不含任何变量。\n"_gbk,
                    {result.database_tags});
    }
    text += ResetBytesNote(result);
    text += CheckSummary(result);
    return text;
  };
}

RestorePreface RestoreSummaryPreface(Workspace& workspace) {
  return [&workspace](File& generation, std::string_view name) {
    FileSystem& fs = workspace.fs;
    const std::string& directory = workspace.project_directory;
    DeviceTable devices;
    LoadDeviceTable(fs, ProjectFilePath(fs, directory, kDeviceFileName), devices);
    DatabaseRowSource rows(generation);
    return CheckSummary(
        CheckTags(fs, rows, name, ProjectFilePath(fs, directory, kDatabaseFileName), devices));
  };
}

}  // namespace tavorin
