#include "import/import_command.h"

#include <string>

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

// True when the row or one after it holds a column that is not empty. Reads to the end.
bool TextFollows(CsvReader& reader, CsvRow& row) {
  do {
    if (row.too_long() || !row.IsBlank()) return true;
  } while (reader.Next(row));
  return false;
}

Outcome Import(Workspace& ws) {
  FileSystem& fs = ws.fs;
  UserInterface& ui = ws.ui;
  const std::string& directory = ws.project_directory;
  if (!ProjectDirectoryExists(fs, directory)) {
    ui.ShowError("请先选择应用程序目录!"_gbk);
    return Outcome::kFailed;
  }
  if (!ProjectDirectoryFits(fs.path_style(), directory)) {
    ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kTooLong));
    return Outcome::kFailed;
  }
  DeviceTable devices;
  LoadDeviceTable(fs, ProjectFilePath(fs, directory, kDeviceFileName), devices);

  const std::string csv_path = ProjectFilePath(fs, directory, kCsvFileName);
  if (!fs.Exists(csv_path)) {
    ui.ShowError("EXCEL文件(TAGNAME.CSV)不存在!"_gbk);
    return Outcome::kFailed;
  }
  std::unique_ptr<File> csv = fs.Open(csv_path, OpenMode::kReadOnly);

  // A database is about to be overwritten: a valid one, or a damaged one that is not empty.
  const std::string database_path = ProjectFilePath(fs, directory, kDatabaseFileName);
  if (fs.Exists(database_path)) {
    std::unique_ptr<File> database = fs.Open(database_path, OpenMode::kReadOnly);
    const bool occupied = HasValidSignature(*database) || database->Length() > 0;
    database->Close();
    if (occupied && !ui.AskYesNo("本数据转换将覆盖系统原有变量数据库，是否继续?"_gbk)) {
      csv->Close();
      return Outcome::kDeclined;
    }
  }

  ui.ShowProgress("Microsoft EXCEL(.CSV) --> 变量数据库(.DB)"_gbk, {}, "正在转换“TAGNAME.CSV”"_gbk,
                  {}, {});
  InitDatabase(fs, database_path);

  Findings findings;
  CsvReader reader(*csv);
  CsvRow row;
  TagRecord record;
  std::int32_t next_index = kFirstUserIndex;
  while (reader.Next(row)) {
    if (row.too_long()) {
      if (std::string* text = findings.Add()) {
        AppendLine(*text, row.line_number());
        *text += "过长(超过"_gbk;
        *text += std::to_string(kMaxRowBytes);
        *text += "字节), 未导入。"_gbk;
      }
      continue;
    }
    const std::string_view type_text = row.Field(2);
    if (type_text == "变量类型"_gbk) continue;
    const std::optional<TagType> type = TagTypeFromText(type_text);
    if (!type) {
      const std::int64_t line = row.line_number();
      const std::string found(type_text);
      if (TextFollows(reader, row)) {
        if (std::string* text = findings.Add()) {
          AppendLine(*text, line);
          *text += "的变量类型“"_gbk;
          *text += found;
          *text += "”无法识别, 导入在此停止, 此行及其后各行未导入; 已导入"_gbk;
          *text += std::to_string(next_index - kFirstUserIndex);
          *text += "个变量。"_gbk;
        }
      }
      break;
    }
    if (next_index - kFirstUserIndex == kMaxImportedTags) {
      if (std::string* text = findings.Add()) {
        *text += "变量数目超过上限"_gbk;
        *text += std::to_string(kMaxImportedTags);
        *text += "个, 自"_gbk;
        AppendLine(*text, row.line_number());
        *text += "起的各行未导入。"_gbk;
      }
      break;
    }
    record.Clear();
    ResetTagRecord(record);
    record.SetInt(field::kType, static_cast<std::int32_t>(*type));
    const FillResult filled = FillRecord(*type, row, devices, record);
    AppendRecord(fs, database_path, next_index, record);
    ++next_index;

    if (filled.cut_texts > 0) {
      if (std::string* text = findings.Add()) {
        AppendLine(*text, row.line_number());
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
    }
    if (row.replaced_characters() > 0) {
      if (std::string* text = findings.Add()) {
        AppendLine(*text, row.line_number());
        *text += "有"_gbk;
        *text += std::to_string(row.replaced_characters());
        *text += "个字符无法用GBK表示, 已替换为“?”。"_gbk;
      }
    }
  }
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
