/*
 * Runs a merge in memory and hands back its result. Project directory, source file and database
 * are checked in that order, and the first that fails ends the command with kFailed before any row
 * is read. RunCommand wraps all of it, so the early returns are the command's outcome.
 */
#include "check/merge_check.h"

#include <memory>

#include "app/conversion.h"
#include "base/gbk.h"
#include "import/import_command.h"
#include "tagdb/database.h"

namespace tavorin {

Outcome MergeCheckCommand(Workspace& workspace, MergeResult& result, Format format,
                          const MergeOptions& options) {
  return RunCommand(workspace.ui, [&] {
    FileSystem& fs = workspace.fs;
    const FormatInfo& info = InfoOf(format);
    // Only reads: no lock, so that it runs in a read-only project and beside a conversion.
    if (!CheckConversionDirectory(workspace, info.file_name)) return Outcome::kFailed;
    const std::string& directory = workspace.project_directory;
    DeviceTable devices;
    LoadDeviceTable(fs, ProjectFilePath(fs, directory, kDeviceFileName), devices);
    const std::string source_path = ProjectFilePath(fs, directory, info.file_name);
    if (!fs.Exists(source_path)) {
      workspace.ui.ShowError(info.missing_message);
      return Outcome::kFailed;
    }
    const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
    std::unique_ptr<File> database;
    if (fs.Exists(database_path)) database = fs.Open(database_path, OpenMode::kReadOnly);
    // The order matters: the null test guards both reads, and nextIndex is read only once the
    // signature fits. A nextIndex equal to kFirstUserIndex passes, as a database with no tags yet.
    if (database == nullptr || !HasValidSignature(*database) ||
        ReadNextIndex(*database) < kFirstUserIndex) {
      workspace.ui.ShowError(NoDatabaseToMergeMessage());
      return Outcome::kFailed;
    }
    std::unique_ptr<File> source = fs.Open(source_path, OpenMode::kReadOnly);
    std::unique_ptr<RowSource> rows = OpenRowSource(*source, format);
    // The merger works on the open database and the rows on the open source, so both files are
    // closed only after Run.
    TagMerger merger(*database);
    result = merger.Run(*rows, info.file_name, devices, options, nullptr);
    rows.reset();  // a workbook's rows may be being read ahead from the file
    source->Close();
    database->Close();
    return Outcome::kDone;
  });
}

}  // namespace tavorin
