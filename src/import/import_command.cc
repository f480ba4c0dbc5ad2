#include "import/import_command.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/conversion.h"
#include "app/format.h"
#include "base/file_replacement.h"
#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/message.h"
#include "base/packed_file.h"
#include "base/paths.h"
#include "import/csv_reader.h"
#include "import/merge.h"
#include "import/merge_report.h"
#include "import/previous_records.h"
#include "import/tag_rows.h"
#include "import/workbook_rows.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "tagdb/new_database.h"

namespace tavorin {
namespace {

// The TAGNAME.DB that a command is about to replace, opened for reading, and what it holds.
struct PreviousDatabase {
  std::unique_ptr<File> file;  // nullptr when there is none
  // A valid database, or a damaged one that is not empty: something the user may want to keep.
  bool occupied = false;
  // A valid database: its signature, and a nextIndex of 26 or more.
  bool valid = false;
  // The tags that its header counts.
  std::int64_t tags = 0;
};

PreviousDatabase OpenPreviousDatabase(FileSystem& fs, const std::string& path) {
  PreviousDatabase previous;
  if (!fs.Exists(path)) return previous;
  previous.file = fs.Open(path, OpenMode::kReadOnly);
  const bool valid = HasValidSignature(*previous.file);
  previous.occupied = valid || previous.file->Length() > 0;
  if (valid) {
    const std::int32_t next_index = ReadNextIndex(*previous.file);
    previous.valid = next_index >= kFirstUserIndex;
    previous.tags = std::max(0, next_index - kFirstUserIndex);
  }
  return previous;
}

// The question before a database is overwritten, asked when there is one to lose, below
// `preface` when there is one. True when the command may go on; a question that a stop ended
// (Ctrl+C at the console) is no answer but the stop, and throws Cancelled. With `checked`, the
// question has a check box of the text `option`, whose state it holds.
bool ConfirmOverwrite(UserInterface& ui, const PreviousDatabase& previous,
                      std::string_view preface = {},
                      std::string_view words = "本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk,
                      std::string_view option = {}, bool* checked = nullptr) {
  if (!previous.occupied) return true;
  std::string question(preface);
  if (!question.empty()) question += '\n';
  question += words;
  if (checked != nullptr ? ui.AskYesNoWithOption(question, option, *checked)
                         : ui.AskYesNo(question)) {
    return true;
  }
  StopIfCancelled(ui);
  return false;
}

// Replaces TAGNAME.DB by the new database, keeping the previous one as TAGNAME.BAK when there is
// one to keep (a file that is not empty), stamped as replaced by `command`.
void Commit(Workspace& ws, FileReplacement& replacement, PreviousDatabase& previous,
            ReplacingCommand command) {
  if (previous.file != nullptr) previous.file->Close();
  replacement.CommitKeepingBackup(DatabaseReplacementNames(ws, command));
}

// The progress of reading the rows: the third line names a workbook's sheet, the fourth counts
// the rows over the whole file (已读取 12,345 行, or 已读取 12,345 / 65,434 行 where the total is
// known); once the rows are read, the third line says that the database is being written.
class RowProgress {
 public:
  RowProgress(UserInterface& ui, const FormatInfo& format, const RowSource& source)
      : ui_(ui),
        format_(format),
        source_(source),
        step_(format.import_step),
        count_{0, source.TotalRows()} {}

  void Show(const TextRow& row) {
    if (row.sheet() != sheet_) {
      sheet_ = row.sheet();
      step_ = Message("%1：工作表“%2”"_gbk, {format_.import_step, sheet_});
    }
    count_.done = source_.RowsPassed(row);
    if (!ui_.ProgressShows(count_)) return;
    counter_.clear();
    if (count_.total > 0) {
      AppendMessage(counter_, "已读取 %1 / %2 行"_gbk, {count_.done, count_.total});
    } else {
      AppendMessage(counter_, "已读取 %1 行"_gbk, {count_.done});
    }
    ui_.ShowProgress(format_.import_title, {}, step_, counter_, count_);
  }

  void ShowWriting() {
    ui_.ShowProgress(format_.import_title, {}, "正在写入TAGNAME.DB…"_gbk, counter_, count_);
  }

 private:
  UserInterface& ui_;
  const FormatInfo& format_;
  const RowSource& source_;
  std::string step_;
  std::string sheet_;
  std::string counter_;
  ProgressCount count_;
};

// How an import or a merge that did its work ends: with nothing to report, or with its findings
// under a heading (what was done, and where the database before it is kept), shown as a report
// that the user may save as kImportReportFileName in the project directory.
Outcome ReportImport(Workspace& ws, const PreviousDatabase& previous, std::int64_t tags,
                     const ReportList& findings) {
  const std::string text = FindingsText(findings);
  if (text.empty()) return Outcome::kDone;
  std::string report =
      previous.occupied
          ? Message(
                "导入完成：TAGNAME.DB现有%1个变量，发现问题%2处；原变量数据库保留在TAGNAME.BAK中。"_gbk,
                {tags, findings.count()})
          : Message("导入完成：TAGNAME.DB现有%1个变量，发现问题%2处。"_gbk,
                    {tags, findings.count()});
  report += '\n';
  report += text;
  ws.ui.ShowReport(report,
                   JoinPath(ws.fs.path_style(), ws.project_directory, kImportReportFileName));
  return Outcome::kWarned;
}

// The merge of TAGNAME.CSV (or TAGNAME.XLSX) into TAGNAME.DB, replaced as the import replaces it.
Outcome Merge(Workspace& ws, const ImportOptions& options, const DeviceTable& devices,
              std::unique_ptr<File> source_file) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  const FormatInfo& format = InfoOf(options.format);
  const std::string& directory = ws.project_directory;
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  PreviousDatabase previous = OpenPreviousDatabase(fs, database_path);
  if (!previous.valid) {
    ui.ShowError(NoDatabaseToMergeMessage());
    return Outcome::kFailed;
  }
  TagMerger merger(*previous.file);
  MergeOptions merge_options{.delete_missing = options.delete_missing};
  // What the merge will do, found before anything is written.
  MergeResult plan;
  {
    std::unique_ptr<RowSource> source = OpenRowSource(*source_file, options.format);
    plan = merger.Run(*source, format.file_name, devices, merge_options, nullptr);
  }
  if (plan.stopped()) {
    ui.ShowError(MergeStopMessage(plan));
    return Outcome::kFailed;
  }
  std::string preface;
  if (plan.tags == 0 && plan.missing > 0 && options.delete_missing) {
    AppendMessage(preface, "本次合并将删除变量数据库中的全部%1个变量。\n"_gbk, {plan.missing});
  }
  preface += MergeSummary(plan);
  // Where tags would stay that the file does not name, the question offers to delete them.
  const bool offer = !merge_options.delete_missing && plan.missing > 0;
  const std::string option =
      offer ? Message("删除%1中没有的%2个变量（标记为空闲，其他变量的索引和ID不变）"_gbk,
                      {format.file_name, plan.missing})
            : std::string();
  if (!ConfirmOverwrite(ui, previous, preface,
                        "本次合并导入将修改系统原有变量数据库，是否继续?"_gbk, option,
                        offer ? &merge_options.delete_missing : nullptr)) {
    return Outcome::kDeclined;
  }

  ui.ShowProgress(format.import_title, {}, format.import_step, {}, {});
  StopIfCancelled(ui);
  FileReplacement replacement(fs, JoinPath(fs.path_style(), directory, kNewDatabaseFileName),
                              database_path);
  MergedDatabase database(replacement.file(), *previous.file);
  std::unique_ptr<RowSource> source = OpenRowSource(*source_file, options.format);
  RowProgress progress(ui, format, *source);
  const MergeResult result =
      merger.Run(*source, format.file_name, devices, merge_options, &database,
                 [&](TagRecord&, const TextRow& row, const ColumnMap*) {
                   progress.Show(row);
                   StopIfCancelled(ui);
                 });
  progress.ShowWriting();
  source.reset();  // it may be reading rows ahead from the file
  source_file->Close();
  StopIfCancelled(ui);
  Commit(ws, replacement, previous, ReplacingCommand::kMerge);
  ui.CloseProgress();
  return ReportImport(ws, previous, result.next_index - kFirstUserIndex, result.findings);
}

Outcome Import(Workspace& ws, const ImportOptions& options, const QuestionPreface& preface) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  const FormatInfo& format = InfoOf(options.format);
  const std::string_view source_name = format.file_name;
  DeviceTable devices;
  const std::unique_ptr<FileLock> lock = BeginConversion(ws, source_name, devices);
  if (lock == nullptr) return Outcome::kFailed;

  const std::string& directory = ws.project_directory;
  const std::string csv_path = ProjectFilePath(fs, directory, source_name);
  if (!fs.Exists(csv_path)) {
    ui.ShowError(format.missing_message);
    return Outcome::kFailed;
  }
  std::unique_ptr<File> csv = fs.Open(csv_path, OpenMode::kReadOnly);
  if (options.merge) return Merge(ws, options, devices, std::move(csv));
  // A workbook's directory, workbook part and shared strings are read here; damage in its sheets
  // (a part cut short, a wrong checksum, a bad cell), which may lie anywhere, also in the last
  // bytes of a sheet, is found by the preface's check or while the rows are read, and ends the
  // import (ImportCommand) before the new database replaces anything.
  std::unique_ptr<RowSource> source = OpenRowSource(*csv, options.format);
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  PreviousDatabase previous = OpenPreviousDatabase(fs, database_path);
  if (!ConfirmOverwrite(ui, previous,
                        previous.occupied && preface ? preface(devices) : std::string())) {
    return Outcome::kDeclined;
  }

  ui.ShowProgress(format.import_title, {}, format.import_step, {}, {});
  StopIfCancelled(ui);
  // The new database is written aside and replaces TAGNAME.DB only when it is complete: until
  // then TAGNAME.DB and TAGNAME.BAK stay as they are, whatever ends the import, a stop included.
  FileReplacement replacement(fs, JoinPath(fs.path_style(), directory, kNewDatabaseFileName),
                              database_path);
  NewDatabase database(replacement.file(), previous.file.get());
  // The records that the rows replace, paired as the check pairs them, to name what of them no
  // column carries.
  std::unique_ptr<DatabaseMatcher> matcher;
  if (previous.file != nullptr && HasValidSignature(*previous.file) &&
      ReadNextIndex(*previous.file) >= kFirstUserIndex) {
    matcher = std::make_unique<DatabaseMatcher>(*previous.file, previous.tags);
  }
  ResetBytes reset;
  ReportList findings;
  RowProgress progress(ui, format, *source);
  source->set_expected_rows(previous.tags);
  const std::int64_t tags = ReadTagRows(
      *source, devices, findings,
      [&](TagRecord& record, const TextRow& row, const ColumnMap*) {
        if (matcher) {
          if (const TagRecord* old = matcher->Match(record.Text(field::kName))) {
            reset.Compare(*old, record);
          }
        }
        database.Append(record);
        progress.Show(row);
        StopIfCancelled(ui);
      },
      nullptr, &database);
  // The rows are read: the window says so while the database is completed and flushed.
  progress.ShowWriting();
  database.Finish();
  matcher.reset();
  source.reset();  // it may be reading rows ahead from the file
  csv->Close();
  // The last moment at which a stop leaves the project as it was.
  StopIfCancelled(ui);
  Commit(ws, replacement, previous, ReplacingCommand::kImport);
  ui.CloseProgress();

  AddResetBytesFinding(findings, reset);
  if (tags == 0) AddNoTagRowsFinding(findings, source_name, previous.tags);
  return ReportImport(ws, previous, tags, findings);
}

// Writes generation `n` into `out`. False when it is damaged (a packed one not whole).
bool CopyGeneration(FileSystem& fs, const std::string& path, int n, File& out) {
  if (n > 1) {
    return UnpackFile(fs, path, [&](const char* data, std::size_t size) { out.Write(data, size); });
  }
  std::unique_ptr<File> in = fs.Open(path, OpenMode::kReadOnly);
  CopyRest(*in, out);
  in->Close();
  return true;
}

Outcome Restore(Workspace& ws, int generation, const RestorePreface& preface) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  const std::string& directory = ws.project_directory;
  if (!CheckConversionDirectory(ws, kBackupFileName)) return Outcome::kFailed;
  const std::unique_ptr<FileLock> lock = LockProject(ws);
  if (lock == nullptr) return Outcome::kFailed;

  const std::string name = GenerationFileName(generation);
  const std::string path = generation == 1 ? ProjectFilePath(fs, directory, kBackupFileName)
                                           : JoinPath(fs.path_style(), directory, name);
  if (!fs.Exists(path)) {
    ui.ShowError(generation == 1 ? std::string("没有变量数据库的备份文件(TAGNAME.BAK)!"_gbk)
                                 : Message("没有变量数据库的备份文件(%1)!"_gbk, {name}));
    return Outcome::kFailed;
  }
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  // A copy of the generation replaces TAGNAME.DB, which becomes the newest generation: a
  // generation itself is only ever moved by a rename, and the database restored is under
  // TAGNAME.SWP until it is TAGNAME.DB.
  FileReplacement replacement(fs, JoinPath(fs.path_style(), directory, kNewDatabaseFileName),
                              database_path);
  const bool whole = CopyGeneration(fs, path, generation, replacement.file());
  if (!whole || !HasValidSignature(replacement.file())) {
    ui.ShowError(Message("备份文件(%1)不是有效的变量数据库!"_gbk, {name}));
    return Outcome::kFailed;
  }
  PreviousDatabase previous = OpenPreviousDatabase(fs, database_path);
  if (!ConfirmOverwrite(
          ui, previous,
          previous.occupied && preface ? preface(replacement.file(), name) : std::string())) {
    return Outcome::kDeclined;
  }
  Commit(ws, replacement, previous, ReplacingCommand::kRestore);
  return Outcome::kDone;
}

}  // namespace

std::string_view NoDatabaseToMergeMessage() {
  return "没有可供合并的变量数据库：TAGNAME.DB不存在或不是有效的变量数据库!"_gbk;
}

std::unique_ptr<RowSource> OpenRowSource(File& file, Format format) {
  if (format == Format::kWorkbook) return std::make_unique<WorkbookRowSource>(file);
  return std::make_unique<CsvReader>(file);
}

Outcome ImportCommand(Workspace& workspace, const ImportOptions& options,
                      const QuestionPreface& preface) {
  // A workbook that cannot be read, wherever that is found (at its opening, in the preface's
  // check before the question, which reads every sheet, or among the rows of the import), ends
  // the command in RunCommand: the unwinding has closed the files, ended the reading ahead and
  // dropped TAGNAME.NEW with the new database; TAGNAME.DB and TAGNAME.BAK are as they were.
  return RunCommand(workspace.ui, [&] { return Import(workspace, options, preface); });
}

Outcome RestoreCommand(Workspace& workspace, int generation, const RestorePreface& preface) {
  return RunCommand(workspace.ui, [&] { return Restore(workspace, generation, preface); });
}

std::vector<GenerationInfo> ListGenerations(Workspace& workspace) {
  FileSystem& fs = workspace.fs;
  std::vector<GenerationInfo> list;
  for (int n = 1; n <= kGenerationsKept; ++n) {
    GenerationInfo info;
    info.number = n;
    info.file = GenerationFileName(n);
    const std::string path = JoinPath(fs.path_style(), workspace.project_directory, info.file);
    if (!fs.Exists(path)) continue;
    // The header of the database: its first bytes, up to the count of records.
    std::string head;
    bool whole = true;
    if (n == 1) {
      std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadOnly);
      head.resize(kNextIndexOffset + 4);
      head.resize(file->Read(head.data(), head.size()));
      file->Close();
      info.stamp = ReadStampRecord(
          fs, JoinPath(fs.path_style(), workspace.project_directory, kStampFileName),
          DigestOf(fs, path));
    } else {
      info.stamp = PackedStamp(fs, path);
      whole = UnpackFile(fs, path, [&](const char* data, std::size_t size) {
        if (head.size() < kNextIndexOffset + 4) head.append(data, size);
      });
    }
    SignatureBlock block{};
    if (head.size() >= kNextIndexOffset + 4) {
      std::memcpy(block.data(), head.data(), block.size());
      info.valid = whole && IsValidSignature(block);
    }
    if (info.valid) {
      const std::int32_t next_index =
          DecodeInt32(reinterpret_cast<const std::uint8_t*>(head.data()) + kNextIndexOffset);
      info.tags = std::max(0, next_index - kFirstUserIndex);
    }
    list.push_back(info);
  }
  return list;
}

std::string StampTimeText(const GenerationStamp& stamp) {
  if (stamp.time <= 0) return {};
  const std::time_t time = static_cast<std::time_t>(stamp.time);
  const std::tm* local = std::localtime(&time);
  if (local == nullptr) return {};
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return std::string(text, n);
}

std::string_view StampCommandWord(const GenerationStamp& stamp) {
  switch (static_cast<ReplacingCommand>(stamp.command)) {
    case ReplacingCommand::kImport:
      return "import";
    case ReplacingCommand::kMerge:
      return "merge";
    case ReplacingCommand::kRestore:
      return "restore";
    case ReplacingCommand::kUnknown:
      break;
  }
  return "unknown";
}

std::string_view StampCommandText(const GenerationStamp& stamp) {
  switch (static_cast<ReplacingCommand>(stamp.command)) {
    case ReplacingCommand::kImport:
      return "导入"_gbk;
    case ReplacingCommand::kMerge:
      return "合并导入"_gbk;
    case ReplacingCommand::kRestore:
      return "恢复"_gbk;
    case ReplacingCommand::kUnknown:
      break;
  }
  return "未知"_gbk;
}

}  // namespace tavorin
