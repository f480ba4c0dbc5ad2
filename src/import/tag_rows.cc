#include "import/tag_rows.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "base/gbk.h"
#include "base/message.h"
#include "base/short_text.h"
#include "import/column_header.h"
#include "import/fill_record.h"
#include "import/name_table.h"
#include "import/row_findings.h"
#include "layout/column_layout.h"
#include "tagdb/new_database.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

// One finding for the text columns of a row: "的“header”" (with "等K列" for several) behind the
// row's place, then what happened to them.
void ReportTextColumns(RowFindings& findings, const TextColumns& columns, std::string_view what) {
  if (columns.count > 1) {
    AppendMessage(findings.Add(), "的“%1”等%2列%3"_gbk,
                  {columns.first_header, columns.count, what});
  } else {
    AppendMessage(findings.Add(), "的“%1”%2"_gbk, {columns.first_header, what});
  }
}

// True when the row or one after it holds a column that is not empty. Reads to the end.
bool TextFollows(RowSource& reader, TextRow& row) {
  do {
    if (row.too_long() || !row.IsBlank()) return true;
  } while (reader.Next(row));
  return false;
}

// The tag names that the curves of history curves name, with their rows, to be looked up once
// every row is read.
class CurveNames {
 public:
  void Add(const TagRecord& record, const TextRow& row, std::uint32_t sheet) {
    for (int curve = 1; curve <= kCurves; ++curve) {
      const std::string_view name = record.Text(field::CurveTag(curve));
      if (name.empty()) continue;
      bytes_ += name;
      refs_.push_back({bytes_.size(), row.line_number(), sheet, curve});
    }
  }

  // Adds a finding for every curve whose tag is neither in `names` (nor in `database_names`) nor a
  // system variable.
  void Report(const NameTable& names, const NameTable* database_names,
              const std::vector<std::string>& sheets, RowFindings& findings) const {
    const Layout& layout = LayoutOf(TagType::kHistoryCurve);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < refs_.size(); ++i) {
      const Ref& ref = refs_[i];
      const std::string_view name = std::string_view(bytes_).substr(begin, ref.end - begin);
      begin = ref.end;
      if (names.Find(name) == NameTable::kNotFound &&
          (database_names == nullptr || database_names->Find(name) == NameTable::kNotFound) &&
          !IsSystemVariableName(name)) {
        // The curve columns follow the layout's first seven.
        const std::string_view header = layout.columns[kFirstCurveColumn + ref.curve - 1].header;
        AppendMessage(findings.Add(), "：%1“%2”不是本文件或数据库中的变量，照原样导入。"_gbk,
                      {header, Shown(name)});
      }
      // The curves of a row end together.
      if (i + 1 == refs_.size() || refs_[i + 1].line != ref.line ||
          refs_[i + 1].sheet != ref.sheet) {
        findings.EndRow(sheets[ref.sheet], ref.line);
      }
    }
  }

 private:
  static constexpr int kCurves = 8;
  static constexpr int kFirstCurveColumn = 7;
  struct Ref {
    std::size_t end;  // of the name in bytes_
    std::int64_t line;
    std::uint32_t sheet;
    int curve;
  };
  std::string bytes_;
  std::vector<Ref> refs_;
};

// The findings of a tag row that its filling or its reading made, after `take` had it: none for
// most rows, which the reading tells by one look.
void ReportRowFindings(const FillResult& filled, const TextRow& row, RowFindings& findings) {
  if (filled.cut.count > 0) {
    ReportTextColumns(findings, filled.cut, "超出字段长度，已截断。"_gbk);
  }
  if (row.replaced_characters() > 0) {
    AppendMessage(findings.Add(), "有%1个字符无法用GBK表示，已替换为“?”。"_gbk,
                  {row.replaced_characters()});
  }
  if (row.out_of_order()) {
    findings.Add() += "的行号不大于其前一行的行号(行的顺序颠倒或行号重复)。"_gbk;
  }
  if (row.cells_out_of_order()) {
    findings.Add() += "的单元格引用重复或顺序颠倒，同一列取其最后一个单元格。"_gbk;
  }
  if (filled.not_gbk.count > 0) {
    ReportTextColumns(findings, filled.not_gbk, "含有不是GBK字符的字节，已照原样导入。"_gbk);
  }
  if (filled.nul_cut.count > 0) {
    ReportTextColumns(findings, filled.nul_cut, "含有零字节（NUL），其后的内容未导入。"_gbk);
  }
}

bool HasRowFindings(const FillResult& filled, const TextRow& row) {
  return (filled.cut.count | filled.not_gbk.count | filled.nul_cut.count) != 0 ||
         row.replaced_characters() != 0 || row.out_of_order() || row.cells_out_of_order();
}

}  // namespace

std::string RowPlace(const TextRow& row) {
  return RowsPlace(row.sheet(), row.line_number(), row.line_number());
}

std::string* ReportList::Add() {
  // Counted before the limit is tested: entry 1001 gets nullptr, and unlisted() then gives 1.
  ++count_;
  if (count_ > kMaxListed) return nullptr;
  if (!text_.empty()) text_ += '\n';
  // The string holds the earlier entries too, so callers may only append to it.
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

void AddNoTagRowsFinding(ReportList& findings, std::string_view source_name,
                         std::int64_t previous_tags) {
  if (previous_tags <= 0) return;
  findings.Add(
      "%1中没有变量行，新的变量数据库不含任何变量；原变量数据库的%2个变量保留在TAGNAME.BAK中。"_gbk,
      {source_name, previous_tags});
}

std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, ReportList& findings,
                         const TakeTagRow& take, const NameTable* database_names,
                         NewDatabase* in_place) {
  TextRow row;
  // Every record starts as a cleared record that the reset gave its defaults.
  TagRecord fresh;
  ResetTagRecord(fresh);
  TagRecord own;
  std::int64_t tags = 0;
  // The names taken so far and where each one's first row is: its line, and in a workbook the
  // number of its sheet.
  NameTable names;
  std::vector<std::int64_t> first_lines;
  std::vector<std::uint32_t> first_sheets;
  const auto reserved = static_cast<std::size_t>(
      std::clamp<std::int64_t>(reader.expected_rows(), 0, kMaxImportedTags));
  names.Reserve(reserved);
  first_lines.reserve(reserved);
  first_sheets.reserve(reserved);
  std::vector<std::string> sheets;
  std::vector<std::string> skipped;
  RowFindings row_findings(findings);
  FallbackFindings fallbacks(devices);
  CurveNames curves;
  // The last header row; pending until the first tag row under it gives it its layout.
  PendingHeader header_row;
  bool header_pending = false;
  ColumnHeader header;
  const auto report_skipped = [&] {
    reader.TakeSkippedSheets(skipped);
    if (!skipped.empty()) row_findings.Flush();
    for (const std::string& sheet : skipped) {
      findings.Add("工作表“%1”的第一行不是表头行，此工作表不是变量表，已跳过。"_gbk, {sheet});
    }
    skipped.clear();
  };
  if (reader.utf8_without_mark()) {
    findings.Add("文件没有字节顺序标记（BOM），但其内容是有效的UTF-8，已按UTF-8读取。"_gbk, {});
  }
  while (reader.Next(row)) {
    report_skipped();
    if (row.too_long()) {
      row_findings.Flush();
      findings.Add("%1过长（超过%2字节），未导入。"_gbk, {RowPlace(row), kMaxRowBytes});
      continue;
    }
    const std::string_view type_text = row.Field(2);
    const std::optional<TagType> type = TagTypeFromText(type_text);
    if (!type) {
      if (SameText(type_text, "变量类型"_gbk)) {
        // Read as the header of the first tag row under it.
        header_row.Take(row);
        header_pending = true;
        header = {};
        continue;
      }
      const std::string place = RowPlace(row);
      const std::string found(type_text);
      row_findings.Flush();
      if (TextFollows(reader, row)) {
        findings.Add(
            "%1的变量类型“%2”无法识别，导入在此停止，此行及其后各行未导入；已导入%3个变量。"_gbk,
            {place, found, tags});
      }
      break;
    }
    if (tags == kMaxImportedTags) {
      row_findings.Flush();
      findings.Add("变量数目超过上限%1个，自%2起的各行未导入。"_gbk,
                   {kMaxImportedTags, RowPlace(row)});
      break;
    }
    if (header_pending) {
      header_pending = false;
      row_findings.Flush();
      header = header_row.Read(LayoutOf(*type), findings, database_names != nullptr);
    }
    TagRecord& record = in_place != nullptr ? in_place->NextRecord() : own;
    record = fresh;
    record.SetInt(field::kType, static_cast<std::int32_t>(*type));
    const ColumnMap* const map = header.by_name ? header.MapFor(LayoutOf(*type)) : nullptr;
    const FillResult filled = FillRecord(*type, row, devices, record, &fallbacks, map);
    bool new_name = false;
    const std::uint32_t name = names.Add(RecordName(record), new_name);
    if (new_name) {
      if (sheets.empty() || sheets.back() != row.sheet()) sheets.emplace_back(row.sheet());
      first_lines.push_back(row.line_number());
      first_sheets.push_back(static_cast<std::uint32_t>(sheets.size() - 1));
    }
    if (fallbacks.any()) fallbacks.Report(record, row_findings);
    if (*type == TagType::kHistoryCurve) {
      if (sheets.empty() || sheets.back() != row.sheet()) sheets.emplace_back(row.sheet());
      curves.Add(record, row, static_cast<std::uint32_t>(sheets.size() - 1));
    }
    take(record, row, map);
    ++tags;
    if (HasRowFindings(filled, row)) ReportRowFindings(filled, row, row_findings);
    if (!new_name) {
      AppendMessage(row_findings.Add(), "的变量名“%1”与%2重复。"_gbk,
                    {names.Name(name),
                     RowsPlace(sheets[first_sheets[name]], first_lines[name], first_lines[name])});
    }
    row_findings.EndRow(row);
  }
  row_findings.Flush();
  curves.Report(names, database_names, sheets, row_findings);
  row_findings.Flush();
  report_skipped();
  return tags;
}

}  // namespace tavorin
