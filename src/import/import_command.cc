#include "import/import_command.h"

#include <string>

#include "app/conversion.h"
#include "base/gbk.h"
#include "import/csv_reader.h"
#include "import/fill_record.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "tagdb/new_database.h"

namespace tavorin {
namespace {

// The warning lists this many findings at most, then says how many more there were.
constexpr int kMaxListedFindings = 50;

// Collects what the import has to report, with bounded memory.
class Findings {
 public:
  // Starts a finding; its text follows through the returned string.
  std::string* Add() {
    ++count_;
    if (count_ > kMaxListedFindings) return nullptr;
    if (!text_.empty()) text_ += '\n';
    return &text_;
  }

  bool empty() const { return count_ == 0; }

  std::string Text() const {
    std::string text = text_;
    if (count_ > kMaxListedFindings) {
      text += "\n"_gbk;
      text += "另有"_gbk;
      text += std::to_string(count_ - kMaxListedFindings);
      text += "条未列出。"_gbk;
    }
    return text;
  }

 private:
  std::string text_;
  int count_ = 0;
};

void AppendLine(std::string& out, std::int64_t line) {
  out += "第"_gbk;
  out += std::to_string(line);
  out += "行"_gbk;
}

// The findings, each in its own words.

void ReportRowTooLong(Findings& findings, std::int64_t line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "过长(超过"_gbk;
  *text += std::to_string(kMaxRowBytes);
  *text += "字节), 未导入。"_gbk;
}

void ReportUnrecognisedType(Findings& findings, std::int64_t line, std::string_view type_text,
                            std::int64_t imported) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "的变量类型“"_gbk;
  *text += type_text;
  *text += "”无法识别, 导入在此停止, 此行及其后各行未导入; 已导入"_gbk;
  *text += std::to_string(imported);
  *text += "个变量。"_gbk;
}

void ReportTagLimit(Findings& findings, std::int64_t line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  *text += "变量数目超过上限"_gbk;
  *text += std::to_string(kMaxImportedTags);
  *text += "个, 自"_gbk;
  AppendLine(*text, line);
  *text += "起的各行未导入。"_gbk;
}

void ReportCutTexts(Findings& findings, std::int64_t line, const FillResult& filled) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "的“"_gbk;
  *text += filled.first_cut_header;
  *text += "”"_gbk;
  if (filled.cut_texts > 1) {
    *text += "等"_gbk;
    *text += std::to_string(filled.cut_texts);
    *text += "列"_gbk;
  }
  *text += "超出字段长度, 已截断。"_gbk;
}

void ReportReplacedCharacters(Findings& findings, std::int64_t line, std::size_t replaced) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "有"_gbk;
  *text += std::to_string(replaced);
  *text += "个字符无法用GBK表示, 已替换为“?”。"_gbk;
}

// True when the row or one after it holds a column that is not empty. Reads to the end.
bool TextFollows(CsvReader& reader, CsvRow& row) {
  do {
    if (row.too_long() || !row.IsBlank()) return true;
  } while (reader.Next(row));
  return false;
}

// The question before a database is overwritten: asked when TAGNAME.DB is a valid database, or a
// damaged one that is not empty. True when the import may go on.
bool ConfirmOverwrite(FileSystem& fs, UserInterface& ui, const std::string& database_path) {
  if (!fs.Exists(database_path)) return true;
  std::unique_ptr<File> database = fs.Open(database_path, OpenMode::kReadOnly);
  const bool occupied = HasValidSignature(*database) || database->Length() > 0;
  database->Close();
  return !occupied || ui.AskYesNo("本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk);
}

// Appends a record for every tag row of `reader` to the new database at `database_path`, until
// the file ends, a row of no known type follows, or the tag limit is reached.
void ImportRows(FileSystem& fs, CsvReader& reader, const DeviceTable& devices,
                const std::string& database_path, Findings& findings) {
  CsvRow row;
  TagRecord record;
  std::int32_t next_index = kFirstUserIndex;
  while (reader.Next(row)) {
    if (row.too_long()) {
      ReportRowTooLong(findings, row.line_number());
      continue;
    }
    const std::string_view type_text = row.Field(2);
    if (type_text == "变量类型"_gbk) continue;
    const std::optional<TagType> type = TagTypeFromText(type_text);
    if (!type) {
      const std::int64_t line = row.line_number();
      const std::string found(type_text);
      if (TextFollows(reader, row)) {
        ReportUnrecognisedType(findings, line, found, next_index - kFirstUserIndex);
      }
      return;
    }
    if (next_index - kFirstUserIndex == kMaxImportedTags) {
      ReportTagLimit(findings, row.line_number());
      return;
    }
    record.Clear();
    ResetTagRecord(record);
    record.SetInt(field::kType, static_cast<std::int32_t>(*type));
    const FillResult filled = FillRecord(*type, row, devices, record);
    AppendRecord(fs, database_path, next_index, record);
    ++next_index;
    if (filled.cut_texts > 0) ReportCutTexts(findings, row.line_number(), filled);
    if (row.replaced_characters() > 0) {
      ReportReplacedCharacters(findings, row.line_number(), row.replaced_characters());
    }
  }
}

Outcome Import(Workspace& ws) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  DeviceTable devices;
  if (!BeginConversion(ws, devices)) return Outcome::kFailed;

  const std::string& directory = ws.project_directory;
  const std::string csv_path = ProjectFilePath(fs, directory, kCsvFileName);
  if (!fs.Exists(csv_path)) {
    ui.ShowError("EXCEL文件(TAGNAME.CSV)不存在!"_gbk);
    return Outcome::kFailed;
  }
  std::unique_ptr<File> csv = fs.Open(csv_path, OpenMode::kReadOnly);
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  if (!ConfirmOverwrite(fs, ui, database_path)) {
    csv->Close();
    return Outcome::kDeclined;
  }

  ui.ShowProgress("Microsoft EXCEL(.CSV) --> 变量数据库(.DB)"_gbk, {}, "正在转换“TAGNAME.CSV”"_gbk,
                  {}, {});
  InitDatabase(fs, database_path);
  Findings findings;
  CsvReader reader(*csv);
  ImportRows(fs, reader, devices, database_path, findings);
  csv->Close();
  ui.CloseProgress();
  if (findings.empty()) return Outcome::kDone;
  ui.ShowWarning(findings.Text());
  return Outcome::kWarned;
}

}  // namespace

Outcome ImportCommand(Workspace& workspace) {
  return RunCommand(workspace.ui, [&] { return Import(workspace); });
}

}  // namespace tavorin
