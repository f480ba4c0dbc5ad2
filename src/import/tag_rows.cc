#include "import/tag_rows.h"

#include <optional>
#include <string_view>

#include "base/count_text.h"
#include "base/gbk.h"
#include "import/fill_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

constexpr int kMaxListedFindings = 1000;

// The row's place: "第N行", or in a workbook "工作表“NAME”第N行".
void AppendLine(std::string& out, const CsvRow& row) {
  if (!row.sheet().empty()) {
    out += "工作表“"_gbk;
    out += row.sheet();
    out += "”"_gbk;
  }
  out += "第"_gbk;
  AppendCount(out, row.line_number());
  out += "行"_gbk;
}

// The findings, each in its own words.

void ReportRowTooLong(Findings& findings, const CsvRow& line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "过长(超过"_gbk;
  AppendCount(*text, static_cast<std::int64_t>(kMaxRowBytes));
  *text += "字节)，未导入。"_gbk;
}

void ReportUnrecognisedType(Findings& findings, std::string_view place, std::string_view type_text,
                            std::int64_t imported) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  *text += place;
  *text += "的变量类型“"_gbk;
  *text += type_text;
  *text += "”无法识别，导入在此停止，此行及其后各行未导入；已导入"_gbk;
  AppendCount(*text, imported);
  *text += "个变量。"_gbk;
}

void ReportTagLimit(Findings& findings, const CsvRow& line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  *text += "变量数目超过上限"_gbk;
  AppendCount(*text, kMaxImportedTags);
  *text += "个，自"_gbk;
  AppendLine(*text, line);
  *text += "起的各行未导入。"_gbk;
}

void ReportCutTexts(Findings& findings, const CsvRow& line, const FillResult& filled) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "的“"_gbk;
  *text += filled.first_cut_header;
  *text += "”"_gbk;
  if (filled.cut_texts > 1) {
    *text += "等"_gbk;
    AppendCount(*text, filled.cut_texts);
    *text += "列"_gbk;
  }
  *text += "超出字段长度，已截断。"_gbk;
}

void ReportReplacedCharacters(Findings& findings, const CsvRow& line, std::size_t replaced) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendLine(*text, line);
  *text += "有"_gbk;
  AppendCount(*text, static_cast<std::int64_t>(replaced));
  *text += "个字符无法用GBK表示，已替换为“?”。"_gbk;
}

// True when the row or one after it holds a column that is not empty. Reads to the end.
bool TextFollows(RowSource& reader, CsvRow& row) {
  do {
    if (row.too_long() || !row.IsBlank()) return true;
  } while (reader.Next(row));
  return false;
}

}  // namespace

std::string* Findings::Add() {
  ++count_;
  if (count_ > kMaxListedFindings) return nullptr;
  if (!text_.empty()) text_ += '\n';
  return &text_;
}

std::string Findings::Text() const {
  std::string text = text_;
  if (count_ > kMaxListedFindings) {
    text += "\n"_gbk;
    text += "另有"_gbk;
    AppendCount(text, count_ - kMaxListedFindings);
    text += "条未列出。"_gbk;
  }
  return text;
}

std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, Findings& findings,
                         const TakeTagRow& take) {
  CsvRow row;
  TagRecord record;
  std::int64_t tags = 0;
  while (reader.Next(row)) {
    if (row.too_long()) {
      ReportRowTooLong(findings, row);
      continue;
    }
    const std::string_view type_text = row.Field(2);
    if (type_text == "变量类型"_gbk) continue;
    const std::optional<TagType> type = TagTypeFromText(type_text);
    if (!type) {
      std::string place;
      AppendLine(place, row);
      const std::string found(type_text);
      if (TextFollows(reader, row)) ReportUnrecognisedType(findings, place, found, tags);
      break;
    }
    if (tags == kMaxImportedTags) {
      ReportTagLimit(findings, row);
      break;
    }
    record.Clear();
    ResetTagRecord(record);
    record.SetInt(field::kType, static_cast<std::int32_t>(*type));
    const FillResult filled = FillRecord(*type, row, devices, record);
    take(record, row);
    ++tags;
    if (filled.cut_texts > 0) ReportCutTexts(findings, row, filled);
    if (row.replaced_characters() > 0) {
      ReportReplacedCharacters(findings, row, row.replaced_characters());
    }
  }
  return tags;
}

}  // namespace tavorin
