/*
 * Turns one tag record into one row of typed workbook cells and supplies the headers, drop-down
 * lists and shared words that go with those cells. A single table, built on first use from the
 * column layouts, numbers each fixed word. Row writing then hands the writer a word's number
 * instead of its text. The writer must therefore have been given the list from
 * WorkbookSharedWords() before rows reach it, since the numbers mean nothing against another list.
 * Headers and cells both follow the order of the layout's columns, which keeps each cell under its
 * header.
 */
#include "export/workbook_row.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/gbk.h"
#include "export/csv_row.h"
#include "layout/column_layout.h"

namespace tavorin {
namespace {

constexpr std::string_view kYesNo[] = {"是"_gbk, "否"_gbk};

// Appends only words not yet in the list, so codes that share a text give one entry, and a second
// call on the same list merges another enumeration into it. The text for unlisted codes comes
// after the listed ones unless it is already there.
void AddWords(const Enumeration& e, std::vector<std::string_view>& words) {
  for (const CodeText& c : e.codes) {
    if (std::find(words.begin(), words.end(), c.text) == words.end()) words.push_back(c.text);
  }
  if (std::find(words.begin(), words.end(), e.other_text) == words.end()) {
    words.push_back(e.other_text);
  }
}

// The sheet columns of every type and the shared words, made once from the column tables.
class Columns {
 public:
  // An enumeration's words: the shared word of each listed code and of any other, and the words
  // of its drop-down list.
  struct Words {
    const Enumeration* enumeration;
    // Runs parallel to enumeration->codes: the entry at i is the shared word number of the code at
    // i. Codes with equal texts hold the same number.
    std::vector<std::uint32_t> codes;
    std::uint32_t other;
    std::vector<std::string_view> choices;

    std::uint32_t Of(std::int32_t code) const {
      for (std::size_t i = 0; i < codes.size(); ++i) {
        if (enumeration->codes[i].code == code) return codes[i];
      }
      return other;
    }
  };

  Columns() {
    // The type texts must be entered first: WorkbookTagRow uses the type code itself as the shared
    // word number, so type 3 has to be word 3. This also relies on the texts being distinct, since
    // a repeated one would get no number of its own and shift those after it.
    for (int t = 0; t < kUserTagTypes; ++t) Word(TagTypeText(static_cast<TagType>(t)));
    yes_ = Word("是"_gbk);
    no_ = Word("否"_gbk);
    for (std::int32_t code = 0; code < kPiecewiseLinear; ++code) {
      conversion_words_[code] = Word(ConversionModeText(code));
      conversion_modes_.push_back(ConversionModeText(code));
    }
    conversion_words_[kPiecewiseLinear] = Word(PiecewisePrefix());
    conversion_modes_.push_back(PiecewisePrefix());
    // Both data type enumerations are entered by name because the record's device kind, not the
    // column, picks between them. A sheet can mix devices, so its drop-down list is the union of
    // both.
    MakeWords(enumeration::kDataTypeKind7);
    MakeWords(enumeration::kDataTypeOther);
    AddWords(enumeration::kDataTypeKind7, data_types_);
    AddWords(enumeration::kDataTypeOther, data_types_);
    for (int t = 0; t < kUserTagTypes; ++t) {
      for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
        if (column.enumeration != nullptr && FindWords(*column.enumeration) == nullptr) {
          MakeWords(*column.enumeration);
        }
      }
    }
    // A second pass, because the sheet columns refer to the word lists without owning them. By now
    // enumeration_words_, data_types_ and conversion_modes_ have all reached their final size.
    for (int t = 0; t < kUserTagTypes; ++t) {
      for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
        SheetColumn sheet{column.header, {}, true};
        switch (column.conversion) {
          case Conversion::kYesNo:
          case Conversion::kYesIfOne:
            sheet.choices = kYesNo;
            break;
          case Conversion::kEnumeration:
            sheet.choices = WordsOf(*column.enumeration).choices;
            break;
          case Conversion::kDataType:
            sheet.choices = data_types_;
            break;
          case Conversion::kConversionMode:
            sheet.choices = conversion_modes_;
            sheet.only_choices = false;  // "分段线性:" takes its point list behind it
            break;
          default:
            break;
        }
        columns_[t].push_back(sheet);
      }
    }
  }

  std::span<const SheetColumn> Of(TagType type) const { return columns_[static_cast<int>(type)]; }
  std::span<const std::string_view> words() const { return words_; }
  const Words& WordsOf(const Enumeration& e) const {
    const Words* words = FindWords(e);
    return words != nullptr ? *words : enumeration_words_.front();  // every one of the layouts
  }
  std::uint32_t yes() const { return yes_; }
  std::uint32_t no() const { return no_; }
  // A code outside the range below kPiecewiseLinear, negative ones included, gets the word of mode
  // 0. Piecewise records are handled by the caller, as their point list may have to follow the
  // word.
  std::uint32_t ConversionWord(std::int32_t code) const {
    return conversion_words_[code >= 0 && code < kPiecewiseLinear ? code : 0];
  }
  std::uint32_t PiecewiseWord() const { return conversion_words_[kPiecewiseLinear]; }

 private:
  // Returns the number of the text, adding it at the end if it is new. Numbers given out earlier
  // stay valid because words are never removed or reordered.
  std::uint32_t Word(std::string_view text) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] == text) return static_cast<std::uint32_t>(i);
    }
    words_.push_back(text);
    return static_cast<std::uint32_t>(words_.size() - 1);
  }
  void MakeWords(const Enumeration& e) {
    Words w{&e, {}, Word(e.other_text), {}};
    for (const CodeText& c : e.codes) w.codes.push_back(Word(c.text));
    AddWords(e, w.choices);
    enumeration_words_.push_back(std::move(w));
  }
  // Matches by address, not by content, so callers must pass the same enumeration object that the
  // layouts refer to.
  const Words* FindWords(const Enumeration& e) const {
    for (const Words& w : enumeration_words_) {
      if (w.enumeration == &e) return &w;
    }
    return nullptr;
  }

  std::vector<std::string_view> words_;
  std::vector<Words> enumeration_words_;
  std::uint32_t yes_ = 0;
  std::uint32_t no_ = 0;
  std::uint32_t conversion_words_[kPiecewiseLinear + 1] = {};
  std::vector<std::string_view> data_types_;
  std::vector<std::string_view> conversion_modes_;
  std::array<std::vector<SheetColumn>, kUserTagTypes> columns_;
};

// The table is built on the first call and lives until the program ends, so the spans handed out
// from it stay valid between exports.
const Columns& TheColumns() {
  static const Columns columns;
  return columns;
}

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
  // Negative zero is kept out of this branch, as the integer conversion would lose its sign; 100.0
  // gives "100" here, while 0.1 goes on to the general form.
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
  // The signs are compared separately because -0 and 0 compare equal.
  if (static_cast<float>(read) != value || std::signbit(read) != std::signbit(value)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                           std::chars_format::fixed);
  }
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::span<const SheetColumn> WorkbookColumns(TagType type) { return TheColumns().Of(type); }

std::span<const std::string_view> WorkbookSharedWords() { return TheColumns().words(); }

void WorkbookTagRow(const TagRecord& record, WorkbookWriter& writer, std::string& scratch) {
  const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(field::kType)));
  const std::int32_t device_kind = record.Int(field::kDeviceKind);
  const Columns& words = TheColumns();
  writer.BeginRow();
  // Each column adds one cell, so a new conversion needs a case here or the later cells would no
  // longer match their headers.
  for (const Column& column : layout.columns) {
    switch (column.conversion) {
      case Conversion::kTypeText:
        writer.AddSharedText(static_cast<std::size_t>(record.Int(field::kType)));
        break;
      case Conversion::kText:
      case Conversion::kDeviceName:
        writer.AddText(record.Text(column.field));
        break;
      case Conversion::kRegisterName:
        writer.AddText(record.Text(RegisterField(record)));
        break;
      case Conversion::kInteger:
        writer.AddInteger(record.Int(column.field));
        break;
      case Conversion::kNumber:
        if (layout.real_numbers) {
          AddReal(record.Real(column.field), writer, scratch);
        } else {
          scratch.clear();
          // The fraction is dropped toward zero, so 12.9 gives 12 and -3.7 gives -3. NaN and
          // infinities come out as 0, which is why this branch needs no text fallback.
          AppendWholeNumber(record.Real(column.field), scratch);
          writer.AddNumber(scratch);
        }
        break;
      case Conversion::kFixed:
        AddReal(record.Real(column.field), writer, scratch);
        break;
      case Conversion::kInitialNumber:
        if (layout.real_numbers) {
          AddReal(record.Real(field::kInitialReal), writer, scratch);
        } else {
          writer.AddInteger(record.Int(field::kInitialInteger));
        }
        break;
      case Conversion::kYesNo:
        // Any nonzero value counts as yes here, whereas the next case accepts only 1: a stored 2
        // is yes in the one and no in the other.
        writer.AddSharedText(record.Int(column.field) != 0 ? words.yes() : words.no());
        break;
      case Conversion::kYesIfOne:
        writer.AddSharedText(record.Int(column.field) == 1 ? words.yes() : words.no());
        break;
      case Conversion::kOneZero:
        writer.AddNumber(record.Int(column.field) == 1 ? "1" : "0");
        break;
      case Conversion::kEnumeration:
        writer.AddSharedText(words.WordsOf(*column.enumeration).Of(record.Int(column.field)));
        break;
      case Conversion::kDataType:
        writer.AddSharedText(
            words.WordsOf(enumeration::DataTypeFor(device_kind)).Of(record.Int(column.field)));
        break;
      case Conversion::kConversionMode: {
        const std::int32_t mode = record.Int(column.field);
        if (mode != kPiecewiseLinear) {
          // Modes without points, and a piecewise mode whose point text is empty, are fixed words.
          // With points the text differs from record to record, so it is written inline, without
          // CSV quoting, which would otherwise become part of the cell.
          writer.AddSharedText(words.ConversionWord(mode));
        } else if (record.Text(field::kPiecewiseText).empty()) {
          writer.AddSharedText(words.PiecewiseWord());
        } else {
          scratch.clear();
          AppendColumnText(column, layout, record, scratch, Quoting::kNone);  // prefix and points
          writer.AddText(scratch);
        }
        break;
      }
    }
  }
  writer.EndRow();
}

}  // namespace tavorin
