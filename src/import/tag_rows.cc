#include "import/tag_rows.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/count_text.h"
#include "base/gbk.h"
#include "import/fill_record.h"
#include "import/name_table.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

void AppendPlace(std::string& out, std::string_view sheet, std::int64_t line) {
  if (!sheet.empty()) {
    out += "工作表“"_gbk;
    out += sheet;
    out += "”"_gbk;
  }
  out += "第"_gbk;
  AppendCount(out, line);
  out += "行"_gbk;
}

// The findings, each in its own words.

void ReportRowTooLong(ReportList& findings, const CsvRow& line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendRowPlace(*text, line);
  *text += "过长(超过"_gbk;
  AppendCount(*text, static_cast<std::int64_t>(kMaxRowBytes));
  *text += "字节)，未导入。"_gbk;
}

void ReportUnrecognisedType(ReportList& findings, std::string_view place,
                            std::string_view type_text, std::int64_t imported) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  *text += place;
  *text += "的变量类型“"_gbk;
  *text += type_text;
  *text += "”无法识别，导入在此停止，此行及其后各行未导入；已导入"_gbk;
  AppendCount(*text, imported);
  *text += "个变量。"_gbk;
}

void ReportTagLimit(ReportList& findings, const CsvRow& line) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  *text += "变量数目超过上限"_gbk;
  AppendCount(*text, kMaxImportedTags);
  *text += "个，自"_gbk;
  AppendRowPlace(*text, line);
  *text += "起的各行未导入。"_gbk;
}

// One finding for the text columns of a row: "第N行的“header”" (with "等K列" for several), then
// what happened to them.
void ReportTextColumns(ReportList& findings, const CsvRow& line, const TextColumns& columns,
                       std::string_view what) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendRowPlace(*text, line);
  *text += "的“"_gbk;
  *text += columns.first_header;
  *text += "”"_gbk;
  if (columns.count > 1) {
    *text += "等"_gbk;
    AppendCount(*text, columns.count);
    *text += "列"_gbk;
  }
  *text += what;
}

// The row names a tag that an earlier row, at `first`, already named.
void ReportDuplicateName(ReportList& findings, const CsvRow& line, std::string_view name,
                         std::string_view first) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendRowPlace(*text, line);
  *text += "的变量名“"_gbk;
  *text += name;
  *text += "”与"_gbk;
  *text += first;
  *text += "重复。"_gbk;
}

// One finding for a row: its place, then `what`.
void ReportRow(ReportList& findings, const CsvRow& line, std::string_view what) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendRowPlace(*text, line);
  *text += what;
}

void ReportReplacedCharacters(ReportList& findings, const CsvRow& line, std::size_t replaced) {
  std::string* text = findings.Add();
  if (text == nullptr) return;
  AppendRowPlace(*text, line);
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

void AppendRowPlace(std::string& out, const CsvRow& row) {
  AppendPlace(out, row.sheet(), row.line_number());
}

std::string* ReportList::Add() {
  ++count_;
  if (count_ > kMaxListed) return nullptr;
  if (!text_.empty()) text_ += '\n';
  return &text_;
}

std::string FindingsText(const ReportList& findings) {
  std::string text = findings.text();
  if (findings.unlisted() > 0) {
    text += "\n"_gbk;
    text += "另有"_gbk;
    AppendCount(text, findings.unlisted());
    text += "条未列出。"_gbk;
  }
  return text;
}

std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, ReportList& findings,
                         const TakeTagRow& take) {
  CsvRow row;
  // Every record starts as a cleared record that the reset gave its defaults.
  TagRecord fresh;
  ResetTagRecord(fresh);
  TagRecord record;
  std::int64_t tags = 0;
  // The names taken so far and where each one's first row is: its line, and in a workbook the
  // number of its sheet.
  NameTable names;
  std::vector<std::int64_t> first_lines;
  std::vector<std::uint32_t> first_sheets;
  std::vector<std::string> sheets;
  std::string first_place;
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
      AppendRowPlace(place, row);
      const std::string found(type_text);
      if (TextFollows(reader, row)) ReportUnrecognisedType(findings, place, found, tags);
      break;
    }
    if (tags == kMaxImportedTags) {
      ReportTagLimit(findings, row);
      break;
    }
    record = fresh;
    record.SetInt(field::kType, static_cast<std::int32_t>(*type));
    const FillResult filled = FillRecord(*type, row, devices, record);
    bool new_name = false;
    const std::uint32_t name = names.Add(record.Text(field::kName), new_name);
    if (new_name) {
      if (sheets.empty() || sheets.back() != row.sheet()) sheets.emplace_back(row.sheet());
      first_lines.push_back(row.line_number());
      first_sheets.push_back(static_cast<std::uint32_t>(sheets.size() - 1));
    }
    take(record, row);
    ++tags;
    if (filled.cut.count > 0) {
      ReportTextColumns(findings, row, filled.cut, "超出字段长度，已截断。"_gbk);
    }
    if (row.replaced_characters() > 0) {
      ReportReplacedCharacters(findings, row, row.replaced_characters());
    }
    if (row.out_of_order()) {
      ReportRow(findings, row, "的行号不大于其前一行的行号(行的顺序颠倒或行号重复)。"_gbk);
    }
    if (row.cells_out_of_order()) {
      ReportRow(findings, row, "的单元格引用重复或顺序颠倒，同一列取其最后一个单元格。"_gbk);
    }
    if (filled.not_gbk.count > 0) {
      ReportTextColumns(findings, row, filled.not_gbk, "含有不是GBK字符的字节，已照原样导入。"_gbk);
    }
    if (filled.nul_cut.count > 0) {
      ReportTextColumns(findings, row, filled.nul_cut, "含有零字节(NUL)，其后的内容未导入。"_gbk);
    }
    if (!new_name) {
      first_place.clear();
      AppendPlace(first_place, sheets[first_sheets[name]], first_lines[name]);
      ReportDuplicateName(findings, row, names.Name(name), first_place);
    }
  }
  return tags;
}

}  // namespace tavorin
