#include "import/column_header.h"

#include <string>
#include <string_view>

#include "base/gbk.h"
#include "base/message.h"
#include "base/short_text.h"
#include "import/row_findings.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

// The column of `layout` whose header is `name`, or -1.
int ColumnNamed(const Layout& layout, std::string_view name) {
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (layout.columns[i].header == name) return static_cast<int>(i);
  }
  return -1;
}

// The types whose rows `layout` lays out: "内存整数、内存实数".
std::string TypesOf(const Layout& layout) {
  std::string types;
  for (int t = 0; t < kUserTagTypes; ++t) {
    const auto type = static_cast<TagType>(t);
    if (LayoutOf(type).columns.data() != layout.columns.data()) continue;
    if (!types.empty()) types += "、"_gbk;
    types += TagTypeText(type);
  }
  return types;
}

// The number of the last cell of `row` that is not empty: the empty cells behind it (the export
// ends every row with a comma) are no columns.
int LastCell(const TextRow& row) {
  int last = row.field_count();
  while (last > 0 && row.Field(last).empty()) --last;
  return last;
}

// "“A”、“B”" of the texts gathered.
void AppendQuoted(std::string_view text, std::string& list) {
  if (!list.empty()) list += "、"_gbk;
  list += "“"_gbk;
  list += Shown(text);
  list += "”"_gbk;
}

}  // namespace

ColumnHeader ReadColumnHeader(const TextRow& row, const Layout& layout, ReportList& findings,
                              bool merging) {
  ColumnHeader header;
  if (layout.columns.size() > ColumnMap::kMaxColumns) return header;
  header.layout = &layout;
  const int last = LastCell(row);
  // The export's header, the common one, is the layout's columns in their order.
  if (static_cast<std::size_t>(last) <= layout.columns.size()) {
    int n = 1;
    while (n <= last && row.Field(n) == layout.columns[static_cast<std::size_t>(n - 1)].header) ++n;
    if (n > last) return header;
  }

  bool in_order = true;
  std::string unknown;
  for (int n = 1; n <= last; ++n) {
    const int column = ColumnNamed(layout, row.Field(n));
    if (column < 0 || header.map.fields[static_cast<std::size_t>(column)] != 0) {
      AppendQuoted(row.Field(n), unknown);  // no column of the layout, or one named twice
      in_order = false;
      continue;
    }
    header.map.fields[static_cast<std::size_t>(column)] = n;
    if (column + 1 != n) in_order = false;
  }
  // In order, the columns that the header has are the layout's first ones.
  if (in_order) return header;
  std::string missing;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (header.map.fields[i] == 0) AppendQuoted(layout.columns[i].header, missing);
  }
  header.by_name = true;
  const std::string place = RowPlace(row);
  const std::string types = TypesOf(layout);
  if (!missing.empty()) {
    findings.Add(
        merging
            ? "%1的表头缺少%2列，其下%3各行按列名读取，缺少的列在已有变量中保留原值，在新增变量中按默认值导入。"_gbk
            : "%1的表头缺少%2列，其下%3各行按列名读取，缺少的列按默认值导入。"_gbk,
        {place, missing, types});
    if (!unknown.empty()) {
      findings.Add("%1的表头%2不是%3的列，这些列未导入。"_gbk, {place, unknown, types});
    }
  } else if (!unknown.empty()) {
    findings.Add("%1的表头%2不是%3的列，这些列未导入，其下%3各行按列名读取。"_gbk,
                 {place, unknown, types});
  } else {
    findings.Add("%1的表头各列与%2的列相同而顺序不同，其下%2各行按列名读取。"_gbk, {place, types});
  }
  return header;
}

void PendingHeader::Take(const TextRow& row) {
  exported_ = nullptr;
  const int last = LastCell(row);
  for (int t = 0; t < kUserTagTypes && exported_ == nullptr; ++t) {
    const Layout& layout = LayoutOf(static_cast<TagType>(t));
    if (layout.columns.size() != static_cast<std::size_t>(last)) continue;
    int n = 1;
    while (n <= last && SameText(row.Field(n), layout.columns[n - 1].header)) ++n;
    if (n > last) exported_ = &layout;
  }
  if (exported_ == nullptr) {
    row_ = row;
    return;
  }
  row_.Start(row.line_number());
  row_.SetSheet(row.sheet());
}

ColumnHeader PendingHeader::Read(const Layout& layout, ReportList& findings, bool merging) const {
  if (exported_ == nullptr) return ReadColumnHeader(row_, layout, findings, merging);
  if (exported_->columns.data() == layout.columns.data()) {
    // Its rows, by position, as ReadColumnHeader finds them.
    ColumnHeader header;
    if (layout.columns.size() <= ColumnMap::kMaxColumns) header.layout = &layout;
    return header;
  }
  // Rows of another layout under it (rare): the row again, of the headers it is known to hold.
  TextRow row;
  row.Start(row_.line_number());
  row.SetSheet(row_.sheet());
  for (const Column& column : exported_->columns) row.AddField(column.header);
  return ReadColumnHeader(row, layout, findings, merging);
}

}  // namespace tavorin
