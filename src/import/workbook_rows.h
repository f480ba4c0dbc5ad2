// The rows of TAGNAME.XLSX as the import reads them: every worksheet in the order of the
// workbook, every row that shows any text (blank rows, which a spreadsheet leaves out or keeps
// only for their format, are passed over), each cell as its text, the sheet's name and the row's
// number in place of the CSV's line.
#ifndef TAVORIN_IMPORT_WORKBOOK_ROWS_H_
#define TAVORIN_IMPORT_WORKBOOK_ROWS_H_

#include <memory>

#include "base/file_services.h"
#include "import/csv_reader.h"
#include "import/row_source.h"
#include "workbook/xlsx_reader.h"

namespace tavorin {

class WorkbookRowSource final : public RowSource {
 public:
  // Reads the workbook's directory, workbook part and shared strings at once; throws
  // WorkbookError for a file that is not a workbook it can read.
  explicit WorkbookRowSource(File& file, const ZipLimits& limits = {});

  bool Next(CsvRow& row) override;

  // Reads every sheet to its end, checking it as Next would, and gives no row. Throws
  // WorkbookError at the first damage.
  void CheckToEnd();

 private:
  WorkbookReader reader_;
  SheetRow sheet_row_;
  std::size_t sheet_ = 0;
  bool open_ = false;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_WORKBOOK_ROWS_H_
