// A row of texts as the import reads it: the fields of a row of TAGNAME.CSV, unquoted, or the
// cells of a row of a sheet of TAGNAME.XLSX, both GBK. The CSV reader and the workbook reader
// fill it directly, and every reading of the rows takes it as it is.
#ifndef TAVORIN_BASE_TEXT_ROW_H_
#define TAVORIN_BASE_TEXT_ROW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// Views stay valid until the row is filled again. A row can be reused for every row of a file;
// once its buffers have grown to the longest row, filling it allocates nothing. A field is either
// held by the row or, for the CSV reader, a view into the reader's buffer, which stays as it is
// until the reader gives its next row.
class TextRow {
 public:
  TextRow() = default;
  // A copy holds every field itself, so that it stays valid when the reader of the original goes
  // on or is gone.
  TextRow(const TextRow& other) { *this = other; }
  TextRow& operator=(const TextRow& other);
  TextRow(TextRow&&) noexcept = default;
  TextRow& operator=(TextRow&&) noexcept = default;

  // Column n, counted from 1; the empty text for a column the row does not have (also n < 1).
  std::string_view Field(int n) const {
    if (n < 1 || n > field_count()) return {};
    const Span span = fields_[static_cast<std::size_t>(n - 1)];
    const char* const base = (span.begin & kInView) != 0 ? view_ : text_.data();
    return {base + (span.begin & ~kInView), span.end - span.begin};
  }
  // The number of fields: at least 1 for a row of TAGNAME.CSV, 0 for a too-long row.
  int field_count() const { return static_cast<int>(count_); }
  // The fields as Field(n) gives them, for a reading of every field in turn: it holds what it
  // needs where the row had it, so that no field costs a look at the row again. Valid until the
  // row is filled again.
  class Fields;
  Fields fields() const;
  // True when every field is the empty text (a lone space is not empty; "" quoted is). For a
  // too-long row, answered from the fields it had in the file.
  bool IsBlank() const { return !has_text_; }
  // The line of the file (counted from 1) on which the row begins; for a sheet, the row's number.
  std::int64_t line_number() const { return line_number_; }
  // The name of the row's sheet (GBK); empty for a row of TAGNAME.CSV.
  std::string_view sheet() const { return sheet_; }
  // True when the row was longer than the CSV reader takes: its fields are not kept.
  bool too_long() const { return too_long_; }
  // The number of characters of this row that GBK cannot hold, and of invalid UTF-8 sequences,
  // each replaced by '?'.
  std::size_t replaced_characters() const { return replaced_; }
  // For a sheet's row: its number is not above that of the row before it in the sheet; a cell
  // reference names a column at or before that of the cell before it (a column given twice keeps
  // its last cell). Always false for a row of TAGNAME.CSV.
  bool out_of_order() const { return out_of_order_; }
  bool cells_out_of_order() const { return cells_out_of_order_; }

  // For the readers. Starts the row anew, without fields, at `line`.
  void Start(std::int64_t line);
  void SetSheet(std::string_view sheet) { sheet_.assign(sheet); }
  void AddReplaced(std::size_t count) { replaced_ += count; }
  void MarkOutOfOrder() { out_of_order_ = true; }
  void MarkCellsOutOfOrder() { cells_out_of_order_ = true; }
  // Appends a field.
  void AddField(std::string_view text);
  // Sets field n (from 1) to `text`: the fields before it that the row lacks become empty ones,
  // and a field that the row has is replaced.
  void SetField(int n, std::string_view text);
  // Field n (from 1) beyond the last one, made in place: the fields before it that the row lacks
  // become empty ones, and its text is what is appended to the returned string, which is to be
  // neither cut nor cleared before EndNewField ends the field.
  std::string& StartNewField(int n) {
    while (field_count() < n - 1) AddHeld(text_.size());
    new_field_begin_ = text_.size();
    return text_;
  }
  void EndNewField() {
    AddHeld(new_field_begin_);
    if (text_.size() > new_field_begin_) has_text_ = true;
  }

 private:
  friend class CsvReader;  // which hands out fields of its buffer as they stand

  // A field: the bytes from `begin` to `end` in text_, or, with kInView set in both, in the bytes
  // at view_ (offsets, so that text_ may grow while the row is filled, and small, so that rows of
  // many fields stay small; the CSV reader, which cuts most fields, stores the two offsets it has
  // at hand).
  static constexpr std::uint32_t kInView = 0x80000000u;
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  void Clear();
  // Appends a field of `size` bytes at `data`, which the row does not copy: `data` lies in the
  // bytes from `view` on, less than 2 GiB from it, and every view of the row in the same ones.
  void AddView(const char* view, const char* data, std::size_t size) {
    view_ = view;
    const auto begin = static_cast<std::uint32_t>(data - view) | kInView;
    AddSpan({begin, begin + static_cast<std::uint32_t>(size)});
  }
  // Appends a field held in text_ from `begin` to its end.
  void AddHeld(std::size_t begin) {
    AddSpan({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(text_.size())});
  }
  void AddSpan(const Span& span) {
    if (count_ == fields_.size()) fields_.resize(count_ < 8 ? 16 : 2 * count_);
    fields_[count_++] = span;
  }
  // Makes room for at least `spans` more fields behind the first count_.
  void MakeRoom(std::size_t spans) {
    while (fields_.size() - count_ < spans) {
      fields_.resize(std::max<std::size_t>(16, 2 * fields_.size()));
    }
  }

  std::string text_;          // the fields that the row holds, one after another
  std::vector<Span> fields_;  // every field, in order: the first count_ of them
  std::size_t count_ = 0;
  const char* view_ = nullptr;
  std::size_t new_field_begin_ = 0;  // in text_, of the field that StartNewField began
  std::int64_t line_number_ = 0;
  std::string sheet_;
  bool has_text_ = false;
  bool too_long_ = false;
  std::size_t replaced_ = 0;
  bool out_of_order_ = false;
  bool cells_out_of_order_ = false;
};

class TextRow::Fields {
 public:
  // Field i + 1; the empty text for a field the row does not have.
  std::string_view operator[](std::size_t i) const {
    return i < count_ ? Within(i) : std::string_view();
  }
  // The number of fields, and field i + 1 for i below it.
  std::size_t size() const { return count_; }
  std::string_view Within(std::size_t i) const {
    const Span span = spans_[i];
    const char* const base = (span.begin & kInView) != 0 ? view_ : held_;
    return {base + (span.begin & ~kInView), span.end - span.begin};
  }

 private:
  friend class TextRow;
  explicit Fields(const TextRow& row)
      : spans_(row.fields_.data()), count_(row.count_), view_(row.view_), held_(row.text_.data()) {}
  const Span* spans_;
  std::size_t count_;
  const char* view_;
  const char* held_;
};

inline TextRow::Fields TextRow::fields() const { return Fields(*this); }

}  // namespace tavorin

#endif  // TAVORIN_BASE_TEXT_ROW_H_
