#include "export/export_command.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/conversion.h"
#include "base/file_replacement.h"
#include "base/gbk.h"
#include "base/message.h"
#include "base/paths.h"
#include "export/csv_row.h"
#include "export/workbook_row.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "workbook/workbook_error.h"
#include "workbook/xlsx_writer.h"

namespace tavorin {
namespace {

// Written beside TAGNAME.CSV and renamed over it; no longer than TAGNAME.CSV, so that it fits
// wherever TAGNAME.CSV fits.
constexpr std::string_view kTemporaryCsvName = "TAGNAME.TMP";
// The same for TAGNAME.XLSX.
constexpr std::string_view kTemporaryWorkbookName = "TAGNAME.XTMP";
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

// The progress window of an export, updated for every tag: its third line names the tag, its
// fourth counts the tags (已转换 12,345 / 60,000 个变量).
class TagProgress {
 public:
  TagProgress(UserInterface& ui, std::string_view title, std::int64_t total)
      : ui_(ui), title_(title), total_(total) {}

  // Shows `record` as the tag `done` of the total. Throws Cancelled when the user asked to stop.
  void Show(const TagRecord& record, std::int64_t done) {
    line_.clear();
    AppendMessage(line_, "正在转换变量“%1” ..."_gbk, {record.Text(field::kName)});
    counter_.clear();
    AppendMessage(counter_, "已转换 %1 / %2 个变量"_gbk, {done, total_});
    ui_.ShowProgress(title_, {}, line_, counter_, {done, total_});
    StopIfCancelled(ui_);
  }

 private:
  UserInterface& ui_;
  std::string_view title_;
  std::int64_t total_;
  std::string line_;
  std::string counter_;
};

// Writes a row for every used record that UsedRecordWalk meets, a header row before every run of
// one type.
WalkResult WriteRows(UserInterface& ui, File& database, std::int32_t next_index, CsvWriter& csv) {
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  constexpr std::uint32_t kNoType = 0xFFFF;
  std::uint32_t previous_type = kNoType;
  TagRecord record;
  std::string line;
  TagProgress progress(ui, "变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk, announced);
  WalkResult result;
  UsedRecordWalk walk(database, announced);
  std::int64_t index = 0;
  while (walk.Next(record, index)) {
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++result.skipped;
      continue;
    }
    progress.Show(record, walk.used());
    if (type != previous_type) {
      previous_type = type;
      CsvHeaderRow(static_cast<TagType>(type), line);
      csv.Append(line);
    }
    CsvTagRow(record, line);
    csv.Append(line);
    ++result.rows;
  }
  result.used = walk.used();
  return result;
}

// A run of user records [begin, end) whose used records are all of one type.
struct Run {
  std::uint32_t type;
  std::int64_t begin;
  std::int64_t end;
};

// The survey of the database before the workbook is written: the types in the order of their
// first appearance and where their records lie. Past kMaxRuns runs only each type's first and
// last record are kept, and its sheet reads that whole range, so memory stays bounded.
struct Survey {
  static constexpr std::size_t kMaxRuns = 65536;
  WalkResult walk;
  std::vector<std::uint32_t> order;
  std::vector<Run> runs;
  bool coarse = false;
  std::array<Run, kUserTagTypes> range{};
  std::int64_t end = kFirstUserIndex;  // one past the last record read
};

Survey SurveyDatabase(File& database, std::int32_t next_index) {
  Survey survey;
  TagRecord record;
  UsedRecordWalk walk(database, static_cast<std::int64_t>(next_index) - kFirstUserIndex);
  std::int64_t index = 0;
  while (walk.Next(record, index)) {
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++survey.walk.skipped;
      continue;
    }
    ++survey.walk.rows;
    Run& range = survey.range[type];
    if (std::find(survey.order.begin(), survey.order.end(), type) == survey.order.end()) {
      survey.order.push_back(type);
      range = {type, index, index + 1};
    }
    range.end = index + 1;
    if (survey.coarse) continue;
    if (!survey.runs.empty() && survey.runs.back().type == type) {
      survey.runs.back().end = index + 1;
    } else if (survey.runs.size() < Survey::kMaxRuns) {
      survey.runs.push_back({type, index, index + 1});
    } else {
      survey.coarse = true;
      survey.runs = {};
    }
  }
  survey.walk.used = walk.used();
  survey.end = walk.end();
  return survey;
}

// Writes one sheet per type, each from the records of its runs.
void WriteSheets(UserInterface& ui, File& database, const Survey& survey, WorkbookWriter& writer) {
  UserRecordFetcher fetcher(database, survey.end);
  TagRecord record;
  TagProgress progress(ui, "变量数据库(.DB) --> Microsoft EXCEL工作簿(.XLSX)"_gbk,
                       survey.walk.rows);
  std::string scratch;
  std::int64_t done = 0;
  const auto write_range = [&](std::uint32_t type, std::int64_t begin, std::int64_t end) {
    for (std::int64_t index = begin; index < end; ++index) {
      if (!fetcher.Fetch(index, record, end - index)) {
        throw FileError(FileCause::kEndOfFile, database.path());  // shortened since the survey
      }
      if (record.Int(field::kId) == kFreeSlotId ||
          static_cast<std::uint32_t>(record.Int(field::kType)) != type) {
        continue;
      }
      progress.Show(record, ++done);
      WorkbookTagRow(record, writer, scratch);
    }
  };
  for (const std::uint32_t type : survey.order) {
    writer.BeginSheet(TagTypeText(static_cast<TagType>(type)),
                      WorkbookColumns(static_cast<TagType>(type)));
    if (survey.coarse) {
      write_range(type, survey.range[type].begin, survey.range[type].end);
      continue;
    }
    for (const Run& run : survey.runs) {
      if (run.type == type) write_range(type, run.begin, run.end);
    }
  }
}

// The findings of the export's warning, each in its own words and on its own line.

// Adds a line to the warning.
void AddLine(std::string& warning, std::string_view pattern,
             std::initializer_list<MessageArg> args) {
  if (!warning.empty()) warning += '\n';
  AppendMessage(warning, pattern, args);
}

std::string NoTagsWarning(std::string_view target_name, bool target_exists) {
  if (target_exists) {
    return Message("变量数据库文件(TAGNAME.DB)中没有变量，原有的%1未被改动。"_gbk, {target_name});
  }
  return Message("变量数据库文件(TAGNAME.DB)中没有变量，未生成%1。"_gbk, {target_name});
}

Outcome Export(Workspace& ws, const ExportOptions& options) {
  FileSystem& fs = ws.fs;
  const std::string& directory = ws.project_directory;
  const bool workbook = options.format == ExportFormat::kWorkbook;
  const std::string_view target_name = workbook ? kWorkbookFileName : kCsvFileName;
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

  // The rows go to a file of their own that replaces the target once it is complete and on the
  // disk; whatever ends the export before leaves the previous file as it was.
  WalkResult walk;
  try {
    FileReplacement replacement(
        fs,
        JoinPath(fs.path_style(), directory, workbook ? kTemporaryWorkbookName : kTemporaryCsvName),
        target_path);
    if (workbook) {
      const Survey survey = SurveyDatabase(*database, next_index);
      WorkbookWriter writer(replacement.file(), WorkbookSharedWords());
      WriteSheets(ws.ui, *database, survey, writer);
      writer.Finish();
      walk = survey.walk;
    } else {
      CsvWriter csv(replacement.file(), options.encoding);
      walk = WriteRows(ws.ui, *database, next_index, csv);
      csv.Flush();
    }
    database->Close();
    // The last moment at which a stop leaves the previous file as it was.
    StopIfCancelled(ws.ui);
    replacement.Commit();
  } catch (const WorkbookError& error) {
    ws.ui.CloseProgress();
    ws.ui.ShowError(error.message());
    return Outcome::kFailed;
  }
  ws.ui.CloseProgress();

  std::string warning;
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  if (walk.used < announced) {
    AddLine(warning,
            "变量数据库文件(TAGNAME.DB)提前结束：应有%1个变量，只读到%2个，已写出%3行。"_gbk,
            {announced, walk.used, walk.rows});
  }
  if (walk.skipped > 0) {
    AddLine(
        warning,
        "有%1个变量的类型无法导出(类型代码大于9)，未写入%2；再次导入后它们将从变量数据库中消失。"_gbk,
        {walk.skipped, target_name});
  }
  if (warning.empty()) return Outcome::kDone;
  ws.ui.ShowWarning(warning);
  return Outcome::kWarned;
}

}  // namespace

Outcome ExportCommand(Workspace& workspace, const ExportOptions& options) {
  return RunCommand(workspace.ui, [&] { return Export(workspace, options); });
}

}  // namespace tavorin
