// A row of texts as the import reads it: the fields of a row of TAGNAME.CSV, unquoted, or the
// cells of a row of a sheet of TAGNAME.XLSX, both GBK. The CSV reader and the workbook reader
// fill it directly, and every reading of the rows takes it as it is.
#ifndef TAVORIN_BASE_TEXT_ROW_H_
#define TAVORIN_BASE_TEXT_ROW_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// Views stay valid until the row is filled again. A row can be reused for every row of a file;
// once its buffers have grown to the longest row, filling it allocates nothing.
class TextRow {
 public:
  // Column n, counted from 1; the empty text for a column the row does not have (also n < 1).
  std::string_view Field(int n) const;
  // The number of fields: at least 1 for a row of TAGNAME.CSV, 0 for a too-long row.
  int field_count() const { return static_cast<int>(ends_.size()); }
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

 private:
  friend class CsvReader;  // which gathers the fields in place, byte runs at a time

  void Clear();

  std::string text_;               // the fields one after another
  std::vector<std::size_t> ends_;  // the end of each field in text_
  std::int64_t line_number_ = 0;
  std::string sheet_;
  bool has_text_ = false;
  bool too_long_ = false;
  std::size_t replaced_ = 0;
  bool out_of_order_ = false;
  bool cells_out_of_order_ = false;
};

}  // namespace tavorin

#endif  // TAVORIN_BASE_TEXT_ROW_H_
