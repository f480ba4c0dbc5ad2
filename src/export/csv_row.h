// The rows of TAGNAME.CSV as the export writes them: every column text followed by a comma, then
// CR LF. A text that holds a comma, a double quote, a CR or an LF is written as a quoted field
// (each inner quote doubled), so that the row keeps its columns; every other text is written as it
// is stored. Quoting is this row's alone: the values come from ValueOf (layout/column_value.h).
#ifndef TAVORIN_EXPORT_CSV_ROW_H_
#define TAVORIN_EXPORT_CSV_ROW_H_

#include <cstddef>
#include <string>

#include "layout/column_layout.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// Sets `line` to the header row of `type`. Integer and real types of one kind share a header row.
void CsvHeaderRow(TagType type, std::string& line);
// The same row, made once.
std::string_view CsvHeaderText(TagType type);

// Where tag rows are written in place: the bytes from `out` up to `end` are free.
class CsvRowOutput {
 public:
  char* out = nullptr;
  char* end = nullptr;

  // Makes at least `size` bytes free at `out`, which may move.
  virtual void MakeRoom(std::size_t size) = 0;

 protected:
  ~CsvRowOutput() = default;
};

// Writes the tag row of `record`, whose type must be a user tag type, at `output.out`.
void PutCsvTagRow(const TagRecord& record, CsvRowOutput& output);

// Sets `line` to the tag row of `record`, whose type must be a user tag type (0 to 9). The row is
// never cut, however long its texts and numbers make it.
void CsvTagRow(const TagRecord& record, std::string& line);
// Appends that row to `line`.
void AppendCsvTagRow(const TagRecord& record, std::string& line);

// Appends the column `column` of `record` as the tag row holds it, quoted when it needs to be;
// `layout` is the layout of the record's type and `column` one of its columns.
void AppendCsvColumn(const Column& column, const Layout& layout, const TagRecord& record,
                     std::string& out);

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_CSV_ROW_H_
