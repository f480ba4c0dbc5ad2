#include "export/workbook_row.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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

// The most bytes of the shortest form of a float (of a double's for the few whose float form
// does not read back).
constexpr std::size_t kShortestRealBytes = 400;

// 10^-decimals, for the spacing of floats.
constexpr double kDecimalSteps[] = {1, 1e-1, 1e-2, 1e-3, 1e-4};

// AppendShortestReal at `out`, which has room for kShortestRealBytes.
char* PutShortestReal(float value, char* out) {
  constexpr float kExactWholeNumbers = 16777216.0f;  // 2^24
  if (std::fabs(value) < kExactWholeNumbers && value != 0) {
    // A whole number below 2^24 is its digits: every float of that range holds it exactly.
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<float>(whole) == value) return PutInteger(whole, out);
    // A float of at most four decimals is its exact decimal form when the floats around it lie
    // farther apart than twice its last decimal: then no other decimal of as many digits or fewer
    // reads back as the float. The product is exact (see PutFixed) and below 2^53.
    const double scaled = std::fabs(static_cast<double>(value) * 10000.0);
    auto units = static_cast<std::uint64_t>(scaled);
    if (static_cast<double>(units) == scaled) {
      int decimals = 4;
      std::uint64_t step = 10000;
      while (units % 10 == 0) {
        units /= 10;
        step /= 10;
        --decimals;
      }
      const float magnitude = std::fabs(value);
      const double spacing = static_cast<double>(std::nextafter(magnitude, kExactWholeNumbers)) -
                             static_cast<double>(magnitude);
      if (spacing / 2 < kDecimalSteps[decimals]) {
        if (value < 0) *out++ = '-';
        out = PutDecimal(units / step, out);
        *out++ = '.';
        std::uint64_t fraction = units % step;
        for (int i = decimals - 1; i >= 0; --i) {
          out[i] = static_cast<char>('0' + fraction % 10);
          fraction /= 10;
        }
        return out + decimals;
      }
    }
  }
  // The float's shortest form, as the import reads it: to a double, then to the nearest float.
  // For a few floats that double rounding misses (7.038531e-26 reads back as its neighbour), the
  // double's shortest form of the float's exact value is written, which reads back exactly.
  auto result = std::to_chars(out, out + kShortestRealBytes, value, std::chars_format::fixed);
  double read = 0;
  std::from_chars(out, result.ptr, read);
  if (static_cast<float>(read) != value || std::signbit(read) != std::signbit(value)) {
    result = std::to_chars(out, out + kShortestRealBytes, static_cast<double>(value),
                           std::chars_format::fixed);
  }
  return result.ptr;
}

void AddReal(float value, WorkbookWriter& writer, WorkbookRowCache& cache) {
  char text[kShortestRealBytes];
  if (!std::isfinite(value)) {
    // "inf", "-inf", "nan", as the CSV writes them
    writer.AddText({text, static_cast<std::size_t>(PutFixed(value, text) - text)});
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(value);
  WorkbookRowCache::Real& known = cache.reals[(bits * 0x9E3779B1u) >> 24];
  if (known.size != 0 && known.bits == bits) {
    writer.AddNumber({known.text.data(), known.size});
    return;
  }
  const auto size = static_cast<std::size_t>(PutShortestReal(value, text) - text);
  if (size <= known.text.size()) {
    known.bits = bits;
    known.size = static_cast<std::uint8_t>(size);
    std::memcpy(known.text.data(), text, size);
  }
  writer.AddNumber({text, size});
}

}  // namespace

void AppendShortestReal(float value, std::string& out) {
  char text[kShortestRealBytes];
  out.append(text, static_cast<std::size_t>(PutShortestReal(value, text) - text));
}

std::span<const SheetColumn> WorkbookColumns(TagType type) {
  static const SheetColumns columns;
  return columns.Of(type);
}

std::span<const std::string_view> WorkbookSharedWords() { return FixedWords(); }

namespace {

// Writes the cells of the values that VisitValue gives.
class CellWriter {
 public:
  CellWriter(WorkbookWriter& writer, WorkbookRowCache& cache) : writer_(writer), cache_(cache) {}

  void TextField(const TagRecord& record, Field f) { writer_.AddText(record.Text(f)); }
  void Text(std::string_view prefix, std::string_view text) {
    if (prefix.empty()) {
      writer_.AddText(text);
      return;
    }
    cache_.scratch.assign(prefix);  // 分段线性: and its points
    cache_.scratch += text;
    writer_.AddText(cache_.scratch);
  }
  void Word(std::uint32_t word) { writer_.AddSharedText(word); }
  void Integer(std::int32_t integer) { writer_.AddInteger(integer); }
  void Flag(std::int32_t flag) { writer_.AddInteger(flag); }
  void Real(float real) { AddReal(real, writer_, cache_); }
  void WholeNumber(float real) {
    char number[kMaxNumberBytes];
    writer_.AddNumber({number, static_cast<std::size_t>(PutWholeNumber(real, number) - number)});
  }

 private:
  WorkbookWriter& writer_;
  WorkbookRowCache& cache_;
};

}  // namespace

void WorkbookTagRow(const TagRecord& record, WorkbookWriter& writer, WorkbookRowCache& cache) {
  const auto type = static_cast<TagType>(record.Int(field::kType));
  const Layout& layout = LayoutOf(type);
  const ValueWords& words = TheValueWords();
  const std::span<const ValueWords::Set* const> sets = words.ColumnSets(type);
  CellWriter cells(writer, cache);
  writer.BeginRow();
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    VisitValue(words, layout.columns[i], sets[i], layout, record, cells);
  }
  writer.EndRow();
}

}  // namespace tavorin
