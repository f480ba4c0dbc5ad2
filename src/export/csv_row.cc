#include "export/csv_row.h"

#include "base/byte_words.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr bool IsQuoteStop(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

bool NeedsQuotes(std::string_view text) {
  // Eight bytes at a time: the bytes that call for quotes are all below '-', and GBK's are above.
  static_assert(',' < '-' && '"' < '-' && '\r' < '-' && '\n' < '-');
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t low = BytesBelow(LoadWord(text.data() + i), '-');
    while (low != 0) {
      if (IsQuoteStop(text[i + static_cast<std::size_t>(FirstMarkedByte(low))])) return true;
      low &= low - 1;  // the marks above the lowest may be false, each byte is tested again
    }
  }
  for (; i < text.size(); ++i) {
    if (IsQuoteStop(text[i])) return true;
  }
  return false;
}

// Appends prefix + text as one column, quoted when the text holds a comma, quote, CR or LF.
void AppendField(std::string_view prefix, std::string_view text, std::string& out) {
  const bool quoted = NeedsQuotes(text);
  if (quoted) out += '"';
  if (!prefix.empty()) out += prefix;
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
  AppendCsvTagRow(record, line);
}

void AppendCsvTagRow(const TagRecord& record, std::string& line) {
  const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(field::kType)));
  for (const Column& column : layout.columns) {
    AppendCsvColumn(column, layout, record, line);
    line += ',';
  }
  line += kLineEnd;
}

}  // namespace tavorin
