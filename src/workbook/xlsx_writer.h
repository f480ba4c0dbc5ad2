// The writing side of the workbook (docs/formats.md, "TAGNAME.XLSX"): sheets of rows of text and
// number cells, each sheet streamed into its part as its rows come, so that memory stays the same
// whatever the number of rows.
//
// Every sheet has a header row (bold, frozen, with an auto filter over the sheet's columns),
// column widths that fit the headers, and drop-down lists (data validation) for the columns that
// take fixed words. Texts are text cells, so that a spreadsheet never reads them as numbers,
// dates or formulas: inline strings, or for the few fixed words that the writer is given up
// front, shared strings. Numbers are number cells. An empty text is no cell at all. Every row
// and cell carries its reference, and every sheet its dimension.
#ifndef TAVORIN_WORKBOOK_XLSX_WRITER_H_
#define TAVORIN_WORKBOOK_XLSX_WRITER_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "workbook/zip_writer.h"

namespace tavorin {

struct SheetColumn {
  std::string_view header;  // GBK
  // The words of the column's drop-down list (GBK), or none.
  std::span<const std::string_view> choices;
  // True when the spreadsheet may refuse an entry that is not one of the words.
  bool only_choices = true;
};

// The most rows of a sheet, the header row included.
inline constexpr std::int64_t kMaxSheetRows = 1048576;
// The longest sheet name, in characters.
inline constexpr std::size_t kMaxSheetNameCharacters = 31;

// A sheet name made of `text` (GBK): the characters a sheet name cannot hold (\ / ? * [ ] :), the
// apostrophe and control characters left out, at most 31 characters, never empty.
std::string SheetName(std::string_view text);

class WorkbookWriter {
 public:
  // Writes the workbook into `file`, which must be open for reading and writing and empty.
  // `shared` are the words (GBK) that AddSharedText names by their index; they must outlive the
  // writer.
  explicit WorkbookWriter(File& file, std::span<const std::string_view> shared = {});

  // Ends the sheet before, if any, and starts a sheet named `name` (GBK; made a valid sheet name
  // by SheetName, which must differ from the other sheets' names, letters compared without
  // regard to their case) with `columns` and its header row. The columns must outlive the sheet.
  // `data_rows` are the rows that will follow the header row, for the sheet's dimension.
  void BeginSheet(std::string_view name, std::span<const SheetColumn> columns,
                  std::int64_t data_rows = 0);
  // A row of cells, from column A on. Throws WorkbookError when the sheet is full.
  void BeginRow();
  // A text cell; the GBK text is written as UTF-8 (bytes that are not GBK as U+FFFD).
  void AddText(std::string_view text);
  // A text cell holding shared word `index`.
  void AddSharedText(std::size_t index);
  // A number cell; `number` is a decimal number ("-12", "0.5", "1e-07").
  void AddNumber(std::string_view number);
  void AddInteger(std::int64_t number);
  void EndRow();

  // Ends the last sheet and writes the workbook's other parts and the zip directory. Without any
  // sheet the workbook gets one empty sheet, so that it can be opened.
  void Finish();

 private:
  struct Sheet {
    std::string name;  // UTF-8
    std::int64_t rows;
    int columns;
  };

  void EndSheet();
  // The parts written after the sheets, and the one that writes each of them whole.
  void WritePart(std::string_view name, std::string_view text);
  // The sheets, and for each sheet with columns the range of its auto filter.
  std::string WorkbookPart() const;
  // The parts that the workbook refers to: its sheets, its styles and its shared strings.
  std::string WorkbookRelationships() const;
  // Two cell formats: 0 the default, 1 bold for the header row.
  static std::string StylesPart();
  // The fixed words, written straight into the zip like the sheets' cells.
  void WriteSharedStrings();
  std::string ContentTypes() const;
  // The package's one relationship: its main part, the workbook.
  static std::string PackageRelationships();
  char* PutXmlText(std::string_view gbk, char* out);
  // Makes room for a cell of `value_bytes` bytes besides its markup, writes its start and its
  // reference and gives where the rest goes.
  char* BeginCell(std::size_t value_bytes);
  // A text cell with `attributes` (its type, its style).
  void AddInlineText(std::string_view attributes, std::string_view text);
  // Room for `size` more bytes of the part, written in place: where they go. Taken keeps the
  // bytes written there up to `end`.
  char* Room(std::size_t size) { return zip_.Room(size); }
  void Taken(const char* end) { zip_.Taken(end); }
  void Append(std::string_view bytes) { zip_.Write(bytes); }

  ZipWriter zip_;
  std::string path_;
  std::span<const std::string_view> shared_;
  std::vector<Sheet> sheets_;
  std::span<const SheetColumn> columns_;
  bool in_sheet_ = false;
  std::int64_t row_ = 0;      // the row being written, from 1
  int column_ = 0;            // cells of the row so far
  char row_digits_[24] = {};  // the row's number and a quote, for the references of cells
  std::size_t row_digits_size_ = 0;
  // The start of the cells of the first columns of the sheet: <c r=" and the column's letters.
  struct CellStart {
    std::array<char, 16> bytes;
    std::size_t size;
  };
  std::array<CellStart, 64> cell_starts_{};
  std::size_t cell_starts_size_ = 0;
  // The UTF-8 of double-byte GBK characters met before, each in the place of its code's low bits
  // (code 0: none, no GBK character has it).
  struct Utf8Char {
    std::uint16_t code = 0;
    std::uint8_t size = 0;
    std::array<char, 4> bytes{};
  };
  std::array<Utf8Char, 1024> utf8_chars_{};
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_XLSX_WRITER_H_
