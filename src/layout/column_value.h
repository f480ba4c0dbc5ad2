// The value of one column of a tag record: the one place that knows, for each conversion of the
// column tables (column_layout.h), which fields a column reads and how, and how the import fills
// them from the column's text. The CSV row renders a value and quotes it, the workbook row writes
// it as a cell, the check compares it; the import fills through FillColumn.
#ifndef TAVORIN_LAYOUT_COLUMN_VALUE_H_
#define TAVORIN_LAYOUT_COLUMN_VALUE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Appends the text of `value` as the export writes it, unquoted.
void AppendValueText(const ColumnValue& value, std::string& out);

// The renderings of numbers, appended to `out`.
// The float cut toward zero as "%d". A cut value outside the int32 range is written in full;
// NaN, infinities and magnitudes of 2^63 or more give 0.
void AppendWholeNumber(float value, std::string& out);
// The float widened to double as "%0.4f".
void AppendFixed(float value, std::string& out);
void AppendInteger(std::int32_t value, std::string& out);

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

// FillColumn for each of `columns` in turn with the field of `row` in its place: column i (from 0)
// with field i + 1, the empty text where the row has fewer fields.
void FillColumns(std::span<const Column> columns, const TextRow& row, const DeviceTable& devices,
                 TagRecord& record, FillResult& result);

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_COLUMN_VALUE_H_
