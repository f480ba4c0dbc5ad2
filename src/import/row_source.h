// Where the import's rows come from: the lines of TAGNAME.CSV (CsvReader) or the rows of the
// worksheets of TAGNAME.XLSX (WorkbookRowSource). The import reads either through this one
// interface, so that both give the same records, findings and warnings.
#ifndef TAVORIN_IMPORT_ROW_SOURCE_H_
#define TAVORIN_IMPORT_ROW_SOURCE_H_

#include <cstdint>
#include <string>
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
  // For a progress counter: the rows passed over the whole source up to `row`, the row that Next
  // gave last (a CSV's line number; in a workbook, the rows of the sheets before its sheet too),
  // and the rows of the whole source, 0 when that is not known beforehand (a CSV).
  virtual std::int64_t RowsPassed(const TextRow& row) const { return row.line_number(); }
  virtual std::int64_t TotalRows() const { return 0; }
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_ROW_SOURCE_H_
