#include "export/csv_row.h"

#include "layout/column_layout.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool NeedsQuotes(std::string_view text) {
  // A plain loop: find_first_of looks every byte up in the set with memchr.
  for (const char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// Appends prefix + text as one column, quoted when the text holds a comma, quote, CR or LF.
void AppendField(std::string_view prefix, std::string_view text, std::string& out) {
  const bool quoted = NeedsQuotes(text);
  if (quoted) out += '"';
  out += prefix;
  if (!quoted) {
    out += text;
    return;
  }
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

void AppendCsvColumn(const Column& column, const Layout& layout, const TagRecord& record,
                     std::string& out) {
  const ColumnValue value = ValueOf(column, layout, record);
  // The fixed words and the numbers never need quotes.
  if (value.kind == ColumnValue::Kind::kText) {
    AppendField(value.prefix, value.text, out);
  } else {
    AppendValueText(value, out);
  }
}

void CsvHeaderRow(TagType type, std::string& line) {
  line.clear();
  for (const Column& column : LayoutOf(type).columns) {
    line += column.header;
    line += ',';
  }
  line += kLineEnd;
}

void CsvTagRow(const TagRecord& record, std::string& line) {
  line.clear();
  const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(field::kType)));
  for (const Column& column : layout.columns) {
    AppendCsvColumn(column, layout, record, line);
    line += ',';
  }
  line += kLineEnd;
}

}  // namespace tavorin
