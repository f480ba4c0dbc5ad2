// Where the import's rows come from: the lines of TAGNAME.CSV (CsvReader) or the rows of the
// worksheets of TAGNAME.XLSX (WorkbookRowSource). The import reads either through this one
// interface, so that both give the same records, findings and warnings.
#ifndef TAVORIN_IMPORT_ROW_SOURCE_H_
#define TAVORIN_IMPORT_ROW_SOURCE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_row.h"

namespace tavorin {

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Reads the next row into `row`; false at the end. Throws FileError (and WorkbookError for a
  // workbook).
  virtual bool Next(TextRow& row) = 0;
  // Adds to `names` (GBK) the sheets passed over before the row that Next gave last (all of them
  // after Next gave false) and not named yet: the sheets of a workbook that are no tag sheets.
  virtual void TakeSkippedSheets(std::vector<std::string>& names) { (void)names; }
  // The encoding in which a CSV's bytes are read ("GBK" or "UTF-8"); empty for a workbook, whose
  // encoding its format fixes.
  virtual std::string_view encoding() const { return {}; }
  // True when the file is read as UTF-8 without a byte-order mark that says so: its reading
  // begins with a notice.
  virtual bool utf8_without_mark() const { return false; }
  // For a progress counter: the rows passed over the whole source up to `row`, the row that Next
  // gave last (a CSV's line number; in a workbook, the rows of the sheets before its sheet too),
  // and the rows of the whole source, 0 when that is not known beforehand (a CSV).
  virtual std::int64_t RowsPassed(const TextRow& row) const { return row.line_number(); }
  virtual std::int64_t TotalRows() const { return 0; }

  // About how many tag rows the source holds, as its reader expects them (the tags of the
  // database that they replace or are compared with), to size the reading's tables; 0 when
  // nothing is known. Only a hint: any number of rows may come.
  std::int64_t expected_rows() const { return expected_rows_; }
  void set_expected_rows(std::int64_t rows) { expected_rows_ = rows; }

 private:
  std::int64_t expected_rows_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_ROW_SOURCE_H_
