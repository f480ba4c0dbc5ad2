#include "export/export_command.h"

#include <string>

#include "app/command.h"
#include "app/conversion.h"
#include "app/format.h"
#include "base/file_replacement.h"
#include "base/gbk.h"
#include "base/message.h"
#include "base/paths.h"
#include "export/format_export.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"

namespace tavorin {
namespace {

// The findings of the export's warning, each in its own words and on its own line.

// Adds a line to the warning.
void AddLine(std::string& warning, std::string_view pattern,
             std::initializer_list<MessageArg> args) {
  if (!warning.empty()) warning += '\n';
  AppendMessage(warning, pattern, args);
}

std::string NoTagsWarning(std::string_view target_name, bool target_exists) {
  if (target_exists) {
    return Message("变量数据库文件（TAGNAME.DB）中没有变量，原有的%1未被改动。"_gbk, {target_name});
  }
  return Message("变量数据库文件（TAGNAME.DB）中没有变量，未生成%1。"_gbk, {target_name});
}

// The error of a database that ends before the records its header announces.
std::string TruncatedError(std::int64_t announced, std::int64_t used, std::string_view target_name,
                           bool target_exists) {
  if (target_exists) {
    return Message(
        "变量数据库文件（TAGNAME.DB）不完整：应有%1个变量，只读到%2个。原有的%3未被改动。"_gbk,
        {announced, used, target_name});
  }
  return Message("变量数据库文件（TAGNAME.DB）不完整：应有%1个变量，只读到%2个。未生成%3。"_gbk,
                 {announced, used, target_name});
}

// The used records of a database that is too short for the records its header announces.
std::int64_t CountUsedRecords(File& database, std::int64_t announced) {
  UsedRecordWalk walk(database, announced);
  std::int64_t index = 0;
  while (walk.Next(index) != nullptr) {
  }
  return walk.used();
}

// The warning of an export that met less than the database announced (written only when asked
// to salvage what can be read), or tags it could not write; empty when there is nothing to say.
std::string WalkWarning(const WalkResult& walk, std::int32_t next_index,
                        std::string_view target_name) {
  std::string warning;
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  if (walk.used < announced) {
    AddLine(warning,
            "变量数据库文件（TAGNAME.DB）提前结束：应有%1个变量，只读到%2个，已写出%3行。"_gbk,
            {announced, walk.used, walk.rows});
  }
  if (walk.skipped > 0) {
    AddLine(
        warning,
        "有%1个变量的类型无法导出（类型代码大于9），未写入%2；再次导入后它们将从变量数据库中消失。"_gbk,
        {walk.skipped, target_name});
  }
  return warning;
}

}  // namespace

void TagProgress::Show(const TagRecord& record, std::int64_t done) {
  if (ui_.ProgressShows({done, total_})) {
    line_.clear();
    AppendMessage(line_, "正在转换变量“%1” ..."_gbk, {record.Text(field::kName)});
    counter_.clear();
    AppendMessage(counter_, "已转换 %1 / %2 个变量"_gbk, {done, total_});
    ui_.ShowProgress(title_, {}, line_, counter_, {done, total_});
  }
  StopIfCancelled(ui_);
}

namespace {

Outcome Export(Workspace& ws, const ExportOptions& options) {
  FileSystem& fs = ws.fs;
  const std::string& directory = ws.project_directory;
  const FormatInfo& format = InfoOf(options.format);
  const std::string_view target_name = format.file_name;
  DeviceTable devices;
  const std::unique_ptr<FileLock> lock = BeginConversion(ws, target_name, devices);
  if (lock == nullptr) return Outcome::kFailed;

  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  if (!fs.Exists(database_path)) {
    ws.ui.ShowError("变量数据库文件(TAGNAME.DB)不存在!"_gbk);
    return Outcome::kFailed;
  }
  std::unique_ptr<File> database = fs.Open(database_path, OpenMode::kReadOnly);
  if (!HasValidSignature(*database)) {
    database->Close();
    ws.ui.ShowError("变量数据库文件(TAGNAME.DB)不存在!"_gbk);
    return Outcome::kFailed;
  }
  const std::int32_t next_index = ReadNextIndex(*database);
  const std::string target_path = ProjectFilePath(fs, directory, target_name);
  if (next_index == kFirstUserIndex) {
    database->Close();
    ws.ui.ShowWarning(NoTagsWarning(target_name, fs.Exists(target_path)));
    return Outcome::kWarned;
  }
  if (next_index < kFirstUserIndex) {
    database->Close();
    ws.ui.ShowError("变量数据库文件(TAGNAME.DB)已损坏!"_gbk);
    return Outcome::kFailed;
  }
  // A file too short for the announced records is refused before anything is written, unless
  // what can be read is asked for. Free slots among the records can still make the walk end
  // early in a file of that length: that is refused after the walk, before the replacement.
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  if (!options.salvage && database->Length() < UserRecordOffset(next_index)) {
    const std::int64_t used = CountUsedRecords(*database, announced);
    database->Close();
    ws.ui.ShowError(TruncatedError(announced, used, target_name, fs.Exists(target_path)));
    return Outcome::kFailed;
  }

  // The rows go to a file of their own that replaces the target once it is complete and on the
  // disk; whatever ends the export before leaves the previous file as it was.
  FileReplacement replacement(fs, JoinPath(fs.path_style(), directory, format.temporary_name),
                              target_path);
  const WalkResult walk =
      options.format == Format::kWorkbook
          ? WriteWorkbook(ws.ui, *database, next_index, replacement.file(), options.filter)
          : WriteCsv(ws.ui, *database, next_index, replacement.file(), options.encoding,
                     options.filter);
  database->Close();
  if (!options.salvage && walk.used < announced) {
    ws.ui.CloseProgress();
    ws.ui.ShowError(TruncatedError(announced, walk.used, target_name, fs.Exists(target_path)));
    return Outcome::kFailed;
  }
  if (walk.rows == 0 && !options.filter.empty()) {
    // A part of the project without a tag: the previous file stays, as without any tag.
    ws.ui.CloseProgress();
    return Finished(ws.ui, Message(fs.Exists(target_path)
                                       ? "变量数据库中没有符合条件的变量，原有的%1未被改动。"_gbk
                                       : "变量数据库中没有符合条件的变量，未生成%1。"_gbk,
                                   {target_name}));
  }
  // The last moment at which a stop leaves the previous file as it was.
  StopIfCancelled(ws.ui);
  replacement.Commit();
  ws.ui.CloseProgress();

  return Finished(ws.ui, WalkWarning(walk, next_index, target_name));
}

}  // namespace

Outcome ExportCommand(Workspace& workspace, const ExportOptions& options) {
  return RunCommand(workspace.ui, [&] { return Export(workspace, options); });
}

}  // namespace tavorin
