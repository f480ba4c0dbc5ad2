// The rows of TAGNAME.XLSX as the import reads them: every worksheet in the order of the
// workbook, every row that shows any text (blank rows, which a spreadsheet leaves out or keeps
// only for their format, are passed over), each cell as its text, the sheet's name and the row's
// number in place of the CSV's line. A sheet whose first such row is no header row (its second
// column is not "变量类型") is no tag sheet, such as a sheet of notes: it is passed over whole
// and named by TakeSkippedSheets.
//
// The rows are read a batch ahead on a thread of its own: while the caller takes the rows of one
// batch (and fills and writes their records), the next batch is read. From the first row on, the
// workbook's file is the source's until the source is destroyed (a batch may be being read then):
// close the file only afterwards. The caller's other files stay the caller's. A failure of the
// reading shows where it happened: at the row that Next was to give, after the rows before it.
#ifndef TAVORIN_IMPORT_WORKBOOK_ROWS_H_
#define TAVORIN_IMPORT_WORKBOOK_ROWS_H_

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_services.h"
#include "import/csv_reader.h"
#include "import/row_source.h"
#include "workbook/background_job.h"
#include "workbook/xlsx_reader.h"

namespace tavorin {

class WorkbookRowSource final : public RowSource {
 public:
  // The rows of a batch, the unit in which the rows are read ahead.
  static constexpr std::size_t kBatchRows = 256;

  // Reads the workbook's directory, workbook part and shared strings at once; throws
  // WorkbookError for a file that is not a workbook it can read.
  explicit WorkbookRowSource(File& file, const ZipLimits& limits = {});

  bool Next(TextRow& row) override;
  void TakeSkippedSheets(std::vector<std::string>& names) override;
  // The rows of the sheets before the row's and its number in its sheet; the rows of all sheets
  // as their dimensions give them (0 when a sheet has none).
  std::int64_t RowsPassed(const TextRow& row) const override;
  std::int64_t TotalRows() const override { return total_rows_; }

 private:
  // A batch of rows read one after another, each with the index of its sheet: `count` rows,
  // then the end of the workbook or the failure that stopped the reading, unless the batch is
  // full.
  struct Batch {
    std::vector<TextRow> rows;
    std::vector<std::size_t> sheets;
    std::vector<std::int64_t> rows_before;  // of each row: the rows of the sheets before its own
    // The sheets passed over, each with the number of the batch's rows before it.
    std::vector<std::pair<std::size_t, std::size_t>> skipped;
    std::size_t count = 0;
    bool end = false;
    std::exception_ptr failure;
  };

  void ReadBatch();  // into ahead_, in the background
  void EndSheet();   // the open sheet read (or passed over): on to the next

  WorkbookReader reader_;
  std::size_t sheet_ = 0;  // the sheet being read
  bool open_ = false;
  bool first_row_ = false;  // no row of the open sheet has shown text yet
  // The rows of each sheet as its dimension gives them (0: none), and of all of them (0 when a
  // sheet has none).
  std::vector<std::int64_t> sheet_rows_;
  std::int64_t total_rows_ = 0;
  std::int64_t rows_before_ = 0;        // the rows of the sheets read before the open one
  std::int64_t taken_rows_before_ = 0;  // of the row given last

  Batch ready_;  // the batch being taken
  std::size_t taken_ = 0;
  std::size_t skipped_taken_ = 0;  // of ready_.skipped, named already
  Batch ahead_;                    // the batch being read: the job's between its Start and Wait
  bool reading_ = false;
  BackgroundJob job_{[this] { ReadBatch(); }};  // last: it ends before what it uses
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_WORKBOOK_ROWS_H_
