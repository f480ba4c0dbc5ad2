#include "export/workbook_row.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "layout/column_layout.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

// The sheet columns of every type, made once from the column tables.
class SheetColumns {
 public:
  SheetColumns() {
    for (int t = 0; t < kUserTagTypes; ++t) {
      for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
        const ColumnChoices choices = ChoicesOf(column);
        columns_[t].push_back({column.header, choices.words, choices.only_choices});
      }
    }
  }

  std::span<const SheetColumn> Of(TagType type) const { return columns_[static_cast<int>(type)]; }

 private:
  std::array<std::vector<SheetColumn>, kUserTagTypes> columns_;
};

void AddReal(float value, WorkbookWriter& writer, std::string& scratch) {
  scratch.clear();
  if (!std::isfinite(value)) {
    AppendFixed(value, scratch);  // "inf", "-inf", "nan", as the CSV writes them
    writer.AddText(scratch);
    return;
  }
  AppendShortestReal(value, scratch);
  writer.AddNumber(scratch);
}

}  // namespace

void AppendShortestReal(float value, std::string& out) {
  // A whole number below 2^24 is its digits: every float of that range holds it exactly.
  constexpr float kExactWholeNumbers = 16777216.0f;
  if (std::fabs(value) < kExactWholeNumbers && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    AppendInteger(static_cast<std::int32_t>(value), out);
    return;
  }
  // The float's shortest form, as the import reads it: to a double, then to the nearest float.
  // For a few floats that double rounding misses (7.038531e-26 reads back as its neighbour), the
  // double's shortest form of the float's exact value is written, which reads back exactly.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  double read = 0;
  std::from_chars(buffer, result.ptr, read);
  if (static_cast<float>(read) != value || std::signbit(read) != std::signbit(value)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                           std::chars_format::fixed);
  }
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::span<const SheetColumn> WorkbookColumns(TagType type) {
  static const SheetColumns columns;
  return columns.Of(type);
}

std::span<const std::string_view> WorkbookSharedWords() { return FixedWords(); }

void WorkbookTagRow(const TagRecord& record, WorkbookWriter& writer, std::string& scratch) {
  const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(field::kType)));
  writer.BeginRow();
  for (const Column& column : layout.columns) {
    const ColumnValue value = ValueOf(column, layout, record);
    switch (value.kind) {
      case ColumnValue::Kind::kText:
        if (value.prefix.empty()) {
          writer.AddText(value.text);
        } else {
          scratch.assign(value.prefix);  // 分段线性: and its points
          scratch += value.text;
          writer.AddText(scratch);
        }
        break;
      case ColumnValue::Kind::kWord:
        writer.AddSharedText(value.word);
        break;
      case ColumnValue::Kind::kInteger:
      case ColumnValue::Kind::kFlag:
        writer.AddInteger(value.integer);
        break;
      case ColumnValue::Kind::kReal:
        AddReal(value.real, writer, scratch);
        break;
      case ColumnValue::Kind::kWholeNumber:
        scratch.clear();
        AppendWholeNumber(value.real, scratch);
        writer.AddNumber(scratch);
        break;
    }
  }
  writer.EndRow();
}

}  // namespace tavorin
