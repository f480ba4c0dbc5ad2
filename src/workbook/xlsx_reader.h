// The reading side of the workbook (docs/formats.md, "TAGNAME.XLSX"): the worksheets in the
// order of the workbook, and their rows one by one, each cell as the text it shows.
//
// It reads what spreadsheets write: the workbook and its relationships, shared strings (rich-text
// runs joined, phonetic runs left out), inline strings, number, boolean, error and formula string
// cells (a formula gives its cached value), dates stored as text, missing cells and rows, cells and
// rows without a reference. A number cell reads as its shortest decimal form without exponent (1,
// 0.5, 12345678901), a boolean as TRUE or FALSE. Texts are converted from UTF-8 to GBK; characters
// GBK cannot hold become '?' and are counted.
//
// Limits: a cell's text is kept up to kMaxCellBytes GBK bytes and the columns up to
// kKeptColumns (the rest of a longer row only counts for row_shows_text); the shared strings up to
// kMaxSharedStrings strings and kMaxSharedStringBytes bytes; the workbook lists kMaxSheets sheets
// at most, each of its own part. Memory: the shared strings, one row
// and the buffers of the part being read.
#ifndef TAVORIN_WORKBOOK_XLSX_READER_H_
#define TAVORIN_WORKBOOK_XLSX_READER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "base/text_row.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_reader.h"

namespace tavorin {

struct WorkbookSheet {
  std::string name;  // GBK
  std::string part;  // the part's name in the zip archive
};

class WorkbookReader {
 public:
  static constexpr int kKeptColumns = 64;
  static constexpr std::size_t kMaxCellBytes = 4096;
  static constexpr std::size_t kMaxSharedStrings = std::size_t{1} << 21;
  static constexpr std::size_t kMaxSharedStringBytes = 24 * 1024 * 1024;
  // Sheets listed in the workbook: one for each of the ten tag types and six others (notes, a
  // chart sheet). Each part is read as one sheet at most.
  static constexpr std::size_t kMaxSheets = 16;

  // Reads the zip directory, the workbook with its relationships and the shared strings of
  // `file`, which must outlive the reader. Throws WorkbookError for a file that is not such a
  // workbook, FileError from the file.
  explicit WorkbookReader(File& file, const ZipLimits& limits = {});
  ~WorkbookReader();

  // The worksheets in the order of the workbook (chart sheets left out).
  const std::vector<WorkbookSheet>& sheets() const { return sheets_; }

  // The rows of sheet `index` as its dimension (the range of its cells) gives them: the number of
  // the range's last row; 0 when the sheet has no dimension. Reads the start of the sheet's part;
  // no sheet may be open. Throws WorkbookError.
  std::int64_t DimensionRows(std::size_t index);
  // Starts reading the rows of sheet `index`.
  void OpenSheet(std::size_t index);
  // The number of the row read last from the open sheet; 0 before its first.
  std::int64_t last_row() const { return last_row_; }
  // The next row of the open sheet (also one without any cell) into `row`: its number as the
  // line, a field for every column up to the highest kept one that holds a cell (a missing cell
  // is the empty text); false at the end of the sheet, whose part has then been read and checked
  // to its end. The row's sheet name is left to the caller. Throws WorkbookError.
  bool NextRow(TextRow& row);
  // True when a cell of the last row read shows text, also in a column beyond kKeptColumns or
  // in a cell that a later one of the same column replaced.
  bool row_shows_text() const { return row_shows_text_; }

 private:
  struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved to a part name
  };

  // The type of a cell, from its attribute t.
  enum class CellType {
    kNumber,        // n, or none
    kSharedString,  // s
    kInlineString,  // inlineStr
    kBoolean,       // b
    kText,          // any other text: str (a formula's), e (an error), d (a date)
  };
  // Where the reading of a row stands inside its cell.
  struct CellState {
    bool open = false;
    bool in_value = false;
    bool in_inline = false;
    bool in_text = false;
    std::size_t phonetic_depth = 0;
    int column = 0;
    CellType type = CellType::kNumber;
  };

  // A cell of a row read in place: its attributes r and t (null when it has none) and the text of
  // its <v> or of its <is><t>, as it stands in the markup.
  struct PlainCell {
    std::string_view r;
    std::string_view t;
    std::string_view text;
    bool has_r = false;
    bool has_t = false;
    bool inline_text = false;  // text is that of <is><t>, not of <v>
    bool references = false;   // text holds references (&amp; and the like)
  };

  // Reads the row at the position of the open sheet in place, when it is plain markup within the
  // buffer: <row> with at most r, cells <c> with at most r and t, holding nothing, a <v> or an
  // <is><t> (also with xml:space), texts with the predefined entities. The same steps as the
  // general reading follow, so the row and every failure are the same; false for anything else,
  // which the general reading then takes from the row's start (the position is left there).
  bool ReadPlainRow(TextRow& row);
  // The end of a cell of such a row whose text holds references or is longer than a cell keeps.
  void EndPlainCell(const PlainCell& cell, TextRow& row);
  // The steps of NextRow: the start of a row, of a cell, of an element in a cell, the end of an
  // element in a cell, and the end of the cell, which sets its field. `r` and `t` are the values
  // of those attributes, null when there is none.
  void StartRow(const std::string_view* r, TextRow& row);
  void StartCell(const std::string_view* r, const std::string_view* t, TextRow& row);
  void StartInCell(std::string_view name);
  void EndInCell(std::string_view name, TextRow& row);
  // `value` and `inline_text`: the texts of the cell's <v> and of its inline string.
  void EndCell(TextRow& row, std::string_view value, std::string_view inline_text);
  // The shared string that the cell's value names; false for an empty value.
  bool SharedCellText(const TextRow& row, std::string_view value, std::string_view& gbk,
                      std::size_t& replaced);

  std::unique_ptr<XmlReader> OpenPart(const std::string& name);
  std::vector<Relationship> ReadRelationships(const std::string& part);
  void ReadSharedStrings(const std::string& part);
  std::string_view SharedString(std::size_t index, std::size_t& replaced) const;
  [[noreturn]] void FailInSheet(std::string_view what) const;

  File& file_;
  ZipReader zip_;
  std::vector<WorkbookSheet> sheets_;

  // Shared strings as GBK, one after another.
  std::string strings_;
  std::vector<std::uint32_t> string_ends_;
  // (index, replaced characters) of the strings that had characters GBK cannot hold.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> string_replacements_;

  // The sheet being read.
  std::size_t sheet_ = 0;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<XmlReader> xml_;  // none once the sheet has been read to its end
  bool in_data_ = false;
  std::int64_t last_row_ = 0;
  std::string value_;        // the <v> of the cell being read
  std::string inline_;       // the inline string of the cell being read
  bool value_cut_ = false;   // value_ was cut at its limit
  bool inline_cut_ = false;  // inline_ was cut at its limit
  std::string scratch_;
  std::string cell_text_;  // the GBK text of the cell being read
  bool row_shows_text_ = false;
  int last_column_ = 0;
  CellState cell_;
  std::string decoded_;  // a text of a row read in place with its references replaced
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_XLSX_READER_H_
