#include "export/csv_row.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/gbk.h"
#include "layout/column_layout.h"

namespace tavorin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

template <typename T>
void AppendChars(std::string& out, T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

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

bool SameInt(const TagRecord& a, const TagRecord& b, Field f) { return a.Int(f) == b.Int(f); }

// The texts up to their NULs, compared in one pass.
bool SameText(const TagRecord& a, const TagRecord& b, Field f) {
  const std::uint8_t* x = a.data() + f.offset;
  const std::uint8_t* y = b.data() + f.offset;
  for (std::size_t i = 0; i < f.width; ++i) {
    if (x[i] != y[i]) return false;
    if (x[i] == 0) return true;
  }
  return true;
}

}  // namespace

Field RegisterField(const TagRecord& record) {
  return record.Int(field::kDeviceKind) == kLongRegisterDeviceKind ? field::kLongRegisterName
                                                                   : field::kRegisterName;
}

void AppendColumnText(const Column& column, const Layout& layout, const TagRecord& record,
                      std::string& out, Quoting quoting) {
  const auto append_text = [&](std::string_view prefix, std::string_view text) {
    if (quoting == Quoting::kCsv) {
      AppendField(prefix, text, out);
    } else {
      out += prefix;
      out += text;
    }
  };
  const std::int32_t device_kind = record.Int(field::kDeviceKind);
  switch (column.conversion) {
    case Conversion::kTypeText:
      out += TagTypeText(static_cast<TagType>(record.Int(field::kType)));
      return;
    case Conversion::kText:
    case Conversion::kDeviceName:
      append_text({}, record.Text(column.field));
      return;
    case Conversion::kRegisterName:
      append_text({}, record.Text(RegisterField(record)));
      return;
    case Conversion::kInteger:
      AppendInteger(record.Int(column.field), out);
      return;
    case Conversion::kNumber:
      if (layout.real_numbers) {
        AppendFixed(record.Real(column.field), out);
      } else {
        AppendWholeNumber(record.Real(column.field), out);
      }
      return;
    case Conversion::kFixed:
      AppendFixed(record.Real(column.field), out);
      return;
    case Conversion::kInitialNumber:
      if (layout.real_numbers) {
        AppendFixed(record.Real(field::kInitialReal), out);
      } else {
        AppendInteger(record.Int(field::kInitialInteger), out);
      }
      return;
    case Conversion::kYesNo:
      out += record.Int(column.field) != 0 ? "是"_gbk : "否"_gbk;
      return;
    case Conversion::kYesIfOne:
      out += record.Int(column.field) == 1 ? "是"_gbk : "否"_gbk;
      return;
    case Conversion::kOneZero:
      out += record.Int(column.field) == 1 ? '1' : '0';
      return;
    case Conversion::kEnumeration:
      out += column.enumeration->TextOf(record.Int(column.field));
      return;
    case Conversion::kDataType:
      out += enumeration::DataTypeFor(device_kind).TextOf(record.Int(column.field));
      return;
    case Conversion::kConversionMode: {
      const std::int32_t mode = record.Int(column.field);
      if (mode != kPiecewiseLinear) {
        out += ConversionModeText(mode);
        return;
      }
      // The prefix and the point list form one column, quoted as a whole when needed.
      append_text(PiecewisePrefix(), record.Text(field::kPiecewiseText));
      return;
    }
  }
}

bool SameColumnSource(const Column& column, const Layout& layout, const TagRecord& a,
                      const TagRecord& b) {
  // Each case names what AppendColumnText reads for the column.
  switch (column.conversion) {
    case Conversion::kTypeText:
      return SameInt(a, b, field::kType);
    case Conversion::kText:
    case Conversion::kDeviceName:
      return SameText(a, b, column.field);
    case Conversion::kRegisterName:
      return SameInt(a, b, field::kDeviceKind) && SameText(a, b, RegisterField(a));
    case Conversion::kInteger:
    case Conversion::kNumber:  // float bits
    case Conversion::kFixed:
    case Conversion::kYesNo:
    case Conversion::kYesIfOne:
    case Conversion::kOneZero:
    case Conversion::kEnumeration:
      return SameInt(a, b, column.field);
    case Conversion::kInitialNumber:
      return SameInt(a, b, layout.real_numbers ? field::kInitialReal : field::kInitialInteger);
    case Conversion::kDataType:
      return SameInt(a, b, field::kDeviceKind) && SameInt(a, b, column.field);
    case Conversion::kConversionMode:
      return SameInt(a, b, column.field) &&
             (a.Int(column.field) != kPiecewiseLinear || SameText(a, b, field::kPiecewiseText));
  }
  return false;
}

void ColumnsOfOtherSource(const Layout& layout, const TagRecord& a, const TagRecord& b,
                          std::vector<const Column*>& columns) {
  columns.clear();
  for (const Column& column : layout.columns) {
    if (!SameColumnSource(column, layout, a, b)) columns.push_back(&column);
  }
}

void AppendInteger(std::int32_t value, std::string& out) { AppendChars(out, value); }

void AppendWholeNumber(float value, std::string& out) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  const double widened = value;
  if (!(std::fabs(widened) < kLimit)) {  // also NaN
    out += '0';
    return;
  }
  AppendChars(out, static_cast<std::int64_t>(widened));
}

void AppendFixed(float value, std::string& out) {
  // The common case in integer arithmetic, which is several times faster than the general
  // formatting: a float has 24 significant bits and 10^4 = 2^4 * 625 adds 10, so the product is
  // exact in a double, and rounding it to a whole number, ties to even, rounds the float's exact
  // decimal value to four places as "%0.4f" does. That rounding is symmetric, so the magnitude
  // is rounded and the sign written apart (also for values that round to zero: "-0.0000").
  const double scaled = std::fabs(static_cast<double>(value) * 10000.0);
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53: every whole number below is exact
  if (scaled < kExactLimit) {
    auto units = static_cast<std::uint64_t>(scaled);              // cut toward zero: the floor
    const double fraction = scaled - static_cast<double>(units);  // exact
    if (fraction > 0.5 || (fraction == 0.5 && units % 2 != 0)) ++units;
    if (std::signbit(value)) out += '-';
    AppendChars(out, units / 10000);
    const auto decimals = static_cast<int>(units % 10000);
    const char digits[] = {
        '.', static_cast<char>('0' + decimals / 1000), static_cast<char>('0' + decimals / 100 % 10),
        static_cast<char>('0' + decimals / 10 % 10), static_cast<char>('0' + decimals % 10)};
    out.append(digits, sizeof digits);
    return;
  }
  char buffer[64];  // the longest float32 in this form takes 46 characters with its sign
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 4);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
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
    AppendColumnText(column, layout, record, line);
    line += ',';
  }
  line += kLineEnd;
}

}  // namespace tavorin
