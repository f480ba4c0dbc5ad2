#include "import/import_command.h"

#include <string>

#include "app/command.h"
#include "app/conversion.h"
#include "base/count_text.h"
#include "base/gbk.h"
#include "import/csv_reader.h"
#include "import/tag_rows.h"
#include "import/workbook_rows.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "tagdb/new_database.h"
#include "workbook/workbook_error.h"

namespace tavorin {
namespace {

// The question before a database is overwritten: asked when TAGNAME.DB is a valid database, or a
// damaged one that is not empty, below the preface's text when there is one. True when the import
// may go on.
bool ConfirmOverwrite(FileSystem& fs, UserInterface& ui, const std::string& database_path,
                      const QuestionPreface& preface, const DeviceTable& devices) {
  if (!fs.Exists(database_path)) return true;
  std::unique_ptr<File> database = fs.Open(database_path, OpenMode::kReadOnly);
  const bool occupied = HasValidSignature(*database) || database->Length() > 0;
  database->Close();
  if (!occupied) return true;
  std::string question = preface ? preface(devices) : std::string();
  if (!question.empty()) question += '\n';
  question += "本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk;
  return ui.AskYesNo(question);
}

Outcome Import(Workspace& ws, const ImportOptions& options, const QuestionPreface& preface) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  DeviceTable devices;
  if (!BeginConversion(ws, devices)) return Outcome::kFailed;

  const std::string& directory = ws.project_directory;
  const bool workbook = options.format == ImportFormat::kWorkbook;
  const std::string_view source_name = workbook ? kWorkbookFileName : kCsvFileName;
  if (!ProjectDirectoryFits(fs.path_style(), directory, source_name)) {
    ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kTooLong));
    return Outcome::kFailed;
  }
  const std::string csv_path = ProjectFilePath(fs, directory, source_name);
  if (!fs.Exists(csv_path)) {
    ui.ShowError(workbook ? "EXCEL工作簿(TAGNAME.XLSX)不存在!"_gbk
                          : "EXCEL文件(TAGNAME.CSV)不存在!"_gbk);
    return Outcome::kFailed;
  }
  std::unique_ptr<File> csv = fs.Open(csv_path, OpenMode::kReadOnly);
  // A workbook is read once to its end before anything changes: its damage (a part cut short, a
  // wrong checksum, a bad cell) may lie anywhere, also in the last bytes of a sheet.
  std::unique_ptr<RowSource> source;
  if (workbook) {
    try {
      WorkbookRowSource(*csv).CheckToEnd();
      source = std::make_unique<WorkbookRowSource>(*csv);
    } catch (const WorkbookError& error) {
      csv->Close();
      ui.ShowError(error.message());
      return Outcome::kFailed;
    }
  } else {
    source = std::make_unique<CsvReader>(*csv);
  }
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  if (!ConfirmOverwrite(fs, ui, database_path, preface, devices)) {
    csv->Close();
    return Outcome::kDeclined;
  }

  const std::string_view line1 = workbook ? "Microsoft EXCEL工作簿(.XLSX) --> 变量数据库(.DB)"_gbk
                                          : "Microsoft EXCEL(.CSV) --> 变量数据库(.DB)"_gbk;
  const std::string_view line3 =
      workbook ? "正在转换“TAGNAME.XLSX”"_gbk : "正在转换“TAGNAME.CSV”"_gbk;
  ui.ShowProgress(line1, {}, line3, {}, {});
  StopIfCancelled(ui);
  InitDatabase(fs, database_path);
  Findings findings;
  std::int32_t next_index = kFirstUserIndex;
  std::string counter;
  ReadTagRows(*source, devices, findings, [&](TagRecord& record, const CsvRow& row) {
    AppendRecord(fs, database_path, next_index, record);
    ++next_index;
    // The fourth line: 已读取 12,345 行.
    counter.assign("已读取 "_gbk);
    AppendCount(counter, row.line_number());
    counter += " 行"_gbk;
    ui.ShowProgress(line1, {}, line3, counter, {row.line_number(), 0});
  });
  csv->Close();
  ui.CloseProgress();
  if (findings.empty()) return Outcome::kDone;
  ui.ShowWarning(findings.Text());
  return Outcome::kWarned;
}

}  // namespace

Outcome ImportCommand(Workspace& workspace, const ImportOptions& options,
                      const QuestionPreface& preface) {
  return RunCommand(workspace.ui, [&] {
    try {
      return Import(workspace, options, preface);
    } catch (const WorkbookError& error) {
      // Only when the workbook changed between its check and its import.
      workspace.ui.CloseProgress();
      workspace.ui.ShowError(error.message());
      return Outcome::kFailed;
    }
  });
}

}  // namespace tavorin
