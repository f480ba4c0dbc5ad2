#include "export/export_command.h"

#include <string>

#include "app/conversion.h"
#include "base/gbk.h"
#include "base/paths.h"
#include "export/csv_row.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"

namespace tavorin {
namespace {

// Written beside TAGNAME.CSV and renamed over it; no longer than TAGNAME.CSV, so that it fits
// wherever TAGNAME.CSV fits.
constexpr std::string_view kTemporaryCsvName = "TAGNAME.TMP";
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// TAGNAME.CSV being written: rows are gathered and written in chunks, converted to UTF-8 when
// asked.
class CsvWriter {
 public:
  CsvWriter(File& file, CsvEncoding encoding) : file_(file), encoding_(encoding) {
    buffer_.reserve(kWriteChunk + 4096);
    if (encoding_ == CsvEncoding::kUtf8) buffer_ += kUtf8ByteOrderMark;
  }

  void Append(std::string_view row) {
    if (encoding_ == CsvEncoding::kUtf8) {
      AppendGbkAsUtf8(row, buffer_);
    } else {
      buffer_ += row;
    }
    if (buffer_.size() >= kWriteChunk) Flush();
  }

  void Flush() {
    file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  File& file_;
  CsvEncoding encoding_;
  std::string buffer_;
};

struct WalkResult {
  std::int64_t rows = 0;
  std::int64_t used = 0;     // used records met
  std::int64_t skipped = 0;  // used records of a type that is not exported
};

// Walks the user area until nextIndex - 26 used records were met or the file ends.
WalkResult WriteRows(UserInterface& ui, File& database, std::int32_t next_index, CsvWriter& csv) {
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  constexpr std::uint32_t kNoType = 0xFFFF;
  std::uint32_t previous_type = kNoType;
  TagRecord record;
  std::string line;
  std::string progress;
  WalkResult result;
  UserRecordReader reader(database);
  while (result.used < announced) {
    if (!reader.Next(announced - result.used, record)) break;
    if (record.Int(field::kId) == kFreeSlotId) continue;
    ++result.used;
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++result.skipped;
      continue;
    }
    progress.assign("正在转换变量“"_gbk);
    progress += record.Text(field::kName);
    progress += "” ..."_gbk;
    ui.ShowProgress("变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk, {}, progress, {},
                    {result.used, announced});
    if (type != previous_type) {
      previous_type = type;
      CsvHeaderRow(static_cast<TagType>(type), line);
      csv.Append(line);
    }
    CsvTagRow(record, line);
    csv.Append(line);
    ++result.rows;
  }
  return result;
}

// The findings of the export's warning, each in its own words and on its own line.

void AppendEndedEarly(std::string& warning, std::int64_t announced, const WalkResult& walk) {
  if (!warning.empty()) warning += '\n';
  warning += "变量数据库文件(TAGNAME.DB)提前结束: 应有"_gbk;
  warning += std::to_string(announced);
  warning += "个变量, 只读到"_gbk;
  warning += std::to_string(walk.used);
  warning += "个, 已写出"_gbk;
  warning += std::to_string(walk.rows);
  warning += "行。"_gbk;
}

void AppendSkippedTypes(std::string& warning, std::int64_t skipped) {
  if (!warning.empty()) warning += '\n';
  warning += "有"_gbk;
  warning += std::to_string(skipped);
  warning +=
      "个变量的类型无法导出(类型代码大于9), 未写入TAGNAME.CSV; 再次导入后它们将从变量数据库中消失。"_gbk;
}

Outcome Export(Workspace& ws, const ExportOptions& options) {
  FileSystem& fs = ws.fs;
  const std::string& directory = ws.project_directory;
  DeviceTable devices;
  if (!BeginConversion(ws, devices)) return Outcome::kFailed;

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
  if (next_index == kFirstUserIndex) {
    database->Close();
    return Outcome::kDone;
  }
  if (next_index < kFirstUserIndex) {
    database->Close();
    ws.ui.ShowError("变量数据库文件(TAGNAME.DB)已损坏!"_gbk);
    return Outcome::kFailed;
  }

  const std::string csv_path = ProjectFilePath(fs, directory, kCsvFileName);
  const std::string temporary_path = JoinPath(fs.path_style(), directory, kTemporaryCsvName);
  WalkResult walk;
  try {
    std::unique_ptr<File> temporary = fs.Open(temporary_path, OpenMode::kReplace);
    CsvWriter csv(*temporary, options.encoding);
    walk = WriteRows(ws.ui, *database, next_index, csv);
    csv.Flush();
    database->Close();
    temporary->Close();
    fs.Replace(temporary_path, csv_path);
  } catch (const FileError&) {
    try {
      fs.Remove(temporary_path);
    } catch (const FileError&) {
      // The first error is the one to report; the temporary file is left behind.
    }
    throw;
  }
  ws.ui.CloseProgress();

  std::string warning;
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  if (walk.used < announced) AppendEndedEarly(warning, announced, walk);
  if (walk.skipped > 0) AppendSkippedTypes(warning, walk.skipped);
  if (warning.empty()) return Outcome::kDone;
  ws.ui.ShowWarning(warning);
  return Outcome::kWarned;
}

}  // namespace

Outcome ExportCommand(Workspace& workspace, const ExportOptions& options) {
  return RunCommand(workspace.ui, [&] { return Export(workspace, options); });
}

}  // namespace tavorin
