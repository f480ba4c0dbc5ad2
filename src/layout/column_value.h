// The value of one column of a tag record: the one place that knows, for each conversion of the
// column tables (column_layout.h), which fields a column reads and how, and how the import fills
// them from the column's text. The CSV row renders a value and quotes it, the workbook row writes
// it as a cell, the check compares it; the import fills through FillColumn.
#ifndef TAVORIN_LAYOUT_COLUMN_VALUE_H_
#define TAVORIN_LAYOUT_COLUMN_VALUE_H_

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_row.h"
#include "layout/column_layout.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"

namespace tavorin {

struct ColumnValue {
  enum class Kind : std::uint8_t {
    kText,         // a text of the record: `prefix` (分段线性: of a point list) then `text`
    kWord,         // a fixed word: `text`, which is FixedWords()[word]
    kInteger,      // `integer`
    kFlag,         // `integer`, 1 or 0: written as a number, but not compared as one
    kReal,         // `real`, a real number: "%0.4f" in the CSV
    kWholeNumber,  // `real` cut toward zero: the numbers of an integer type
  };
  Kind kind = Kind::kText;
  std::string_view prefix;
  std::string_view text;
  std::uint32_t word = 0;
  std::int32_t integer = 0;
  float real = 0;
};

// The value of `column` of `record`; `layout` is the layout of the record's type and `column` one
// of its columns. The views point into `record` or into the program's constant texts.
ColumnValue ValueOf(const Column& column, const Layout& layout, const TagRecord& record);

// True when the two values are the same: of one kind, the same texts, the same word, the same
// integer or the same float bits. Values that are the same render alike.
bool SameValue(const ColumnValue& a, const ColumnValue& b);

// True for the kinds that are numbers.
bool IsNumber(const ColumnValue& value);

// The fixed words (FixedWords()), made once from the value codes and the column tables, with the
// number of each word that a column's value can be and the choices of the columns that take words.
class ValueWords {
 public:
  // An enumeration's words: the number of the word of each listed code and of any other, and
  // the words of its list of choices.
  struct Set {
    const Enumeration* enumeration;
    std::vector<std::uint32_t> codes;
    std::uint32_t other;
    std::vector<std::string_view> choices;

    // The word of every code from 0 up to the largest listed one (of those below 4096).
    std::vector<std::uint32_t> direct;

    std::uint32_t Of(std::int32_t code) const {
      const auto at = static_cast<std::uint32_t>(code);
      if (at < direct.size()) return direct[at];
      for (std::size_t i = 0; i < codes.size(); ++i) {
        if (enumeration->codes[i].code == code) return codes[i];
      }
      return other;
    }
  };

  ValueWords();

  std::span<const std::string_view> words() const { return words_; }
  // The set of every column of the layout of `type`, a user type, in its order (nullptr for a
  // column without an enumeration).
  std::span<const Set* const> ColumnSets(TagType type) const {
    return column_sets_[static_cast<std::size_t>(type)];
  }
  // The set of the data types of devices of `device_kind`, the first two sets made.
  const Set& DataTypeSet(std::int32_t device_kind) const {
    return sets_[device_kind == kLongRegisterDeviceKind ? 0 : 1];
  }
  const Set& SetOf(const Enumeration& e) const {
    const Set* set = FindSet(e);
    return set != nullptr ? *set : sets_.front();  // every one of the layouts has its set
  }
  // The type texts are the first words, in the order of the types.
  std::uint32_t TypeWord(std::int32_t type) const { return static_cast<std::uint32_t>(type); }
  std::uint32_t YesNo(bool yes) const { return yes ? yes_ : no_; }
  std::uint32_t ConversionWord(std::int32_t code) const {
    return conversion_words_[code >= 0 && code < kPiecewiseLinear ? code : 0];
  }
  std::uint32_t PiecewiseWord() const { return conversion_words_[kPiecewiseLinear]; }
  std::span<const std::string_view> data_types() const { return data_types_; }
  std::span<const std::string_view> conversion_modes() const { return conversion_modes_; }

 private:
  std::uint32_t Word(std::string_view text);
  void MakeSet(const Enumeration& e);
  const Set* FindSet(const Enumeration& e) const;

  std::vector<std::string_view> words_;
  std::vector<Set> sets_;
  std::array<std::vector<const Set*>, kUserTagTypes> column_sets_;
  std::uint32_t yes_ = 0;
  std::uint32_t no_ = 0;
  std::uint32_t conversion_words_[kPiecewiseLinear + 1] = {};
  std::vector<std::string_view> data_types_;
  std::vector<std::string_view> conversion_modes_;
};

const ValueWords& TheValueWords();

// The text field that a register-name column shows and fills: the long one for devices of kind 7.
inline Field RegisterField(const TagRecord& record) {
  return record.Int(field::kDeviceKind) == kLongRegisterDeviceKind ? field::kLongRegisterName
                                                                   : field::kRegisterName;
}

// The value of `column` of `record`, given to `to` by the one call that fits it, without a
// ColumnValue in between: the rows of the exports take their values so. ValueOf is this, made into
// a ColumnValue.
//   to.TextField(record, f)  the text of the field `f` of `record`, up to its NUL (kText)
//   to.Text(prefix, text)  a text (kText)      to.Word(word)          a fixed word (kWord)
//   to.Integer(integer)    kInteger            to.Flag(integer)       kFlag
//   to.Real(real)          kReal               to.WholeNumber(real)   kWholeNumber
// `layout` is the layout of the record's type and `column` one of its columns; `set` the words of
// the column's enumeration (ValueWords::ColumnSets) or nullptr, when they are looked up.
template <typename To>
[[gnu::always_inline]] inline void VisitValue(const ValueWords& words, const Column& column,
                                              const ValueWords::Set* set, const Layout& layout,
                                              const TagRecord& record, To& to) {
  switch (column.conversion) {
    case Conversion::kTypeText:
      return to.Word(words.TypeWord(record.Int(field::kType)));
    case Conversion::kText:
    case Conversion::kDeviceName:
      return to.TextField(record, column.field);
    case Conversion::kRegisterName:
      return to.TextField(record, RegisterField(record));
    case Conversion::kInteger:
      return to.Integer(record.Int(column.field));
    case Conversion::kNumber:
      if (layout.real_numbers) return to.Real(record.Real(column.field));
      return to.WholeNumber(record.Real(column.field));
    case Conversion::kFixed:
      return to.Real(record.Real(column.field));
    case Conversion::kInitialNumber:
      if (layout.real_numbers) return to.Real(record.Real(field::kInitialReal));
      return to.Integer(record.Int(field::kInitialInteger));
    case Conversion::kYesNo:
      return to.Word(words.YesNo(record.Int(column.field) != 0));
    case Conversion::kYesIfOne:
      return to.Word(words.YesNo(record.Int(column.field) == 1));
    case Conversion::kOneZero:
      return to.Flag(record.Int(column.field) == 1 ? 1 : 0);
    case Conversion::kEnumeration:
      // The word of the listed code, or of any other.
      return to.Word(
          (set != nullptr ? *set : words.SetOf(*column.enumeration)).Of(record.Int(column.field)));
    case Conversion::kDataType:
      return to.Word(
          words.DataTypeSet(record.Int(field::kDeviceKind)).Of(record.Int(column.field)));
    case Conversion::kConversionMode: {
      const std::int32_t mode = record.Int(column.field);
      if (mode != kPiecewiseLinear) return to.Word(words.ConversionWord(mode));
      // The prefix and the point list form one text; without points, the prefix is the word.
      const std::string_view points = record.Text(field::kPiecewiseText);
      if (points.empty()) return to.Word(words.PiecewiseWord());
      return to.Text(PiecewisePrefix(), points);
    }
  }
  return to.Text({}, {});
}

// Appends the text of `value` as the export writes it, unquoted.
void AppendValueText(const ColumnValue& value, std::string& out);

// The renderings of numbers, appended to `out`.
// The float cut toward zero as "%d". A cut value outside the int32 range is written in full;
// NaN, infinities and magnitudes of 2^63 or more give 0.
void AppendWholeNumber(float value, std::string& out);
// The number that AppendWholeNumber writes for `value`: two values write the same text when they
// give the same number.
inline std::int64_t WholeNumberOf(float value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  const double widened = value;
  if (!(std::fabs(widened) < kLimit)) return 0;  // also NaN
  return static_cast<std::int64_t>(widened);
}
// The float widened to double as "%0.4f".
void AppendFixed(float value, std::string& out);
void AppendInteger(std::int32_t value, std::string& out);

// The most bytes of a number as these render it: "%0.4f" of the largest float32 takes 46.
inline constexpr std::size_t kMaxNumberBytes = 48;

// The same renderings written at `out`, which has room for kMaxNumberBytes bytes; each gives the
// end of what it wrote. The common numbers, whole and short, are written inline.
inline constexpr char kDigitPairs[] =  // "00" to "99"
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
char* PutLongDecimal(std::uint64_t value, char* out);
char* PutLargeWholeNumber(float value, char* out);
char* PutFractionFixed(float value, char* out);

// `value` in decimal.
inline char* PutDecimal(std::uint64_t value, char* out) {
  if (value < 100) {
    if (value < 10) {
      *out = static_cast<char>('0' + value);
      return out + 1;
    }
    std::memcpy(out, kDigitPairs + 2 * value, 2);
    return out + 2;
  }
  if (value >= 10000) return PutLongDecimal(value, out);
  if (value < 1000) {
    *out++ = static_cast<char>('0' + value / 100);
  } else {
    std::memcpy(out, kDigitPairs + 2 * (value / 100), 2);
    out += 2;
  }
  std::memcpy(out, kDigitPairs + 2 * (value % 100), 2);
  return out + 2;
}

inline char* PutInteger(std::int32_t value, char* out) {
  if (value < 0) *out++ = '-';
  return PutDecimal(
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value), out);
}

inline constexpr float kInt32Limit = 2147483648.0f;  // 2^31

inline char* PutWholeNumber(float value, char* out) {
  if (std::fabs(value) < kInt32Limit) return PutInteger(static_cast<std::int32_t>(value), out);
  return PutLargeWholeNumber(value, out);
}

inline char* PutFixed(float value, char* out) {
  // Whole numbers, the most common, need no rounding: their digits and four zeros, with the sign
  // of the float (-0.0000 too).
  if (std::fabs(value) < kInt32Limit) {
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<float>(whole) == value) {
      if (std::signbit(value)) *out++ = '-';
      out = PutDecimal(
          whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole),
          out);
      std::memcpy(out, ".0000", 5);
      return out + 5;
    }
  }
  return PutFractionFixed(value, out);
}

// Every fixed word that a column can take (the type texts, 是 and 否, the conversion modes, the
// words of every enumeration of the layouts), each once, in an order that never changes.
std::span<const std::string_view> FixedWords();

// The words that a column takes, for a choice from a list: none for a column of free text or a
// number. `only_choices` is false when the column also takes other texts (the conversion mode,
// which takes the point list behind 分段线性:).
struct ColumnChoices {
  std::span<const std::string_view> words;
  bool only_choices = true;
};
ColumnChoices ChoicesOf(const Column& column);

// Text columns of a row that have something to report: how many, and the header of the first.
struct TextColumns {
  int count = 0;
  std::string_view first_header;

  void Add(std::string_view header) {
    if (count++ == 0) first_header = header;
  }
};

// A text that the import cannot store as it stands: what it stores instead is a fallback.
enum class FallbackKind : std::uint8_t {
  kNotChoice,      // a word outside the column's list: the list's fallback word is stored
  kNotNumber,      // no number at all: 0 is stored
  kNumberPrefix,   // a number followed by other text: the number is stored
  kOutOfRange,     // a number that the field cannot hold: the nearest that it holds is stored
  kUnknownDevice,  // a device name that the device table lacks: the device kind stays unknown
  kPriorityOrder,  // an alarm window's start priority above its end priority, stored as it is
};

// Where the filling of a record reports its fallbacks, each with the column and its text (a view
// into the row). Called only for a fallback: a row without one costs nothing here.
class FallbackSink {
 public:
  virtual void Take(FallbackKind kind, const Column& column, std::string_view text) = 0;

 protected:
  ~FallbackSink() = default;
};

struct FillResult {
  TextColumns cut;      // texts cut to fit their field
  TextColumns not_gbk;  // texts whose bytes are not all GBK characters, stored as they are
  TextColumns nul_cut;  // texts that a NUL byte ends early: the field keeps the part before it
  FallbackSink* fallbacks = nullptr;  // where fallbacks go; none: they go unreported
};

// Fills the fields of `column` in `record` from `text`, the column of a row, as the import reads
// it; a device name is looked up in `devices` and sets the record's device kind. What happened to
// a text is added to `result`, and each fallback is given to `result.fallbacks`.
void FillColumn(const Column& column, std::string_view text, const DeviceTable& devices,
                TagRecord& record, FillResult& result);

// FillColumn for each column of the layout of `type` in turn with the field of `row` in its place:
// column i (from 0) with field i + 1, the empty text where the row has fewer fields; then, in the
// layouts with limit flags, SetLimitFlags. `record` is of that type.
void FillColumns(TagType type, const TextRow& row, const DeviceTable& devices, TagRecord& record,
                 FillResult& result);

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_COLUMN_VALUE_H_
