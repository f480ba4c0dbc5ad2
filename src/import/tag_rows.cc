#include "import/tag_rows.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/gbk.h"
#include "base/message.h"
#include "import/fill_record.h"
#include "import/name_table.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

// A line number is written without a thousands separator (第1022行), as counts are not.
std::string Place(std::string_view sheet, std::int64_t line) {
  const std::string number = std::to_string(line);
  if (sheet.empty()) return Message("第%1行"_gbk, {number});
  return Message("工作表“%1”第%2行"_gbk, {sheet, number});
}

// One finding for the text columns of a row: "第N行的“header”" (with "等K列" for several), then
// what happened to them.
void ReportTextColumns(ReportList& findings, const TextRow& line, const TextColumns& columns,
                       std::string_view what) {
  if (columns.count > 1) {
    findings.Add("%1的“%2”等%3列%4"_gbk,
                 {RowPlace(line), columns.first_header, columns.count, what});
  } else {
    findings.Add("%1的“%2”%3"_gbk, {RowPlace(line), columns.first_header, what});
  }
}

// True when the row or one after it holds a column that is not empty. Reads to the end.
bool TextFollows(RowSource& reader, TextRow& row) {
  do {
    if (row.too_long() || !row.IsBlank()) return true;
  } while (reader.Next(row));
  return false;
}

}  // namespace

std::string RowPlace(const TextRow& row) { return Place(row.sheet(), row.line_number()); }

std::string* ReportList::Add() {
  ++count_;
  if (count_ > kMaxListed) return nullptr;
  if (!text_.empty()) text_ += '\n';
  return &text_;
}

void ReportList::Add(std::string_view pattern, std::initializer_list<MessageArg> args) {
  if (std::string* text = Add()) AppendMessage(*text, pattern, args);
}

std::string FindingsText(const ReportList& findings) {
  std::string text = findings.text();
  if (findings.unlisted() > 0) AppendMessage(text, "\n另有%1条未列出。"_gbk, {findings.unlisted()});
  return text;
}

std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, ReportList& findings,
                         const TakeTagRow& take) {
  TextRow row;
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
  std::vector<std::string> skipped;
  const auto report_skipped = [&] {
    reader.TakeSkippedSheets(skipped);
    for (const std::string& sheet : skipped) {
      findings.Add("工作表“%1”的第一行不是表头行，此工作表不是变量表，已跳过。"_gbk, {sheet});
    }
    skipped.clear();
  };
  while (reader.Next(row)) {
    report_skipped();
    if (row.too_long()) {
      findings.Add("%1过长（超过%2字节），未导入。"_gbk, {RowPlace(row), kMaxRowBytes});
      continue;
    }
    const std::string_view type_text = row.Field(2);
    if (type_text == "变量类型"_gbk) continue;
    const std::optional<TagType> type = TagTypeFromText(type_text);
    if (!type) {
      const std::string place = RowPlace(row);
      const std::string found(type_text);
      if (TextFollows(reader, row)) {
        findings.Add(
            "%1的变量类型“%2”无法识别，导入在此停止，此行及其后各行未导入；已导入%3个变量。"_gbk,
            {place, found, tags});
      }
      break;
    }
    if (tags == kMaxImportedTags) {
      findings.Add("变量数目超过上限%1个，自%2起的各行未导入。"_gbk,
                   {kMaxImportedTags, RowPlace(row)});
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
      findings.Add("%1有%2个字符无法用GBK表示，已替换为“?”。"_gbk,
                   {RowPlace(row), row.replaced_characters()});
    }
    if (row.out_of_order()) {
      findings.Add("%1的行号不大于其前一行的行号(行的顺序颠倒或行号重复)。"_gbk, {RowPlace(row)});
    }
    if (row.cells_out_of_order()) {
      findings.Add("%1的单元格引用重复或顺序颠倒，同一列取其最后一个单元格。"_gbk, {RowPlace(row)});
    }
    if (filled.not_gbk.count > 0) {
      ReportTextColumns(findings, row, filled.not_gbk, "含有不是GBK字符的字节，已照原样导入。"_gbk);
    }
    if (filled.nul_cut.count > 0) {
      ReportTextColumns(findings, row, filled.nul_cut, "含有零字节（NUL），其后的内容未导入。"_gbk);
    }
    if (!new_name) {
      findings.Add(
          "%1的变量名“%2”与%3重复。"_gbk,
          {RowPlace(row), names.Name(name), Place(sheets[first_sheets[name]], first_lines[name])});
    }
  }
  report_skipped();
  return tags;
}

}  // namespace tavorin
