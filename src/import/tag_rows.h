// The reading of the tag rows of TAGNAME.CSV or TAGNAME.XLSX as the import takes them, and what
// it finds to report.
#ifndef TAVORIN_IMPORT_TAG_ROWS_H_
#define TAVORIN_IMPORT_TAG_ROWS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "import/csv_reader.h"
#include "import/row_source.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The most tags an imported database holds: the next one would get the free-slot id 0xFFFF.
inline constexpr std::int64_t kMaxImportedTags = 65434;

// What a reading has to report, one finding a line, with bounded memory: the text lists the
// first 1,000 findings, then says how many more there were.
class Findings {
 public:
  // Starts a finding; its text follows through the returned string, or nowhere (nullptr) once
  // 1,000 findings are listed.
  std::string* Add();

  bool empty() const { return count_ == 0; }
  int count() const { return count_; }
  std::string Text() const;

 private:
  std::string text_;
  int count_ = 0;
};

// Appends a row's place, as the findings name it: "第N行", or in a workbook "工作表“NAME”第N行".
void AppendRowPlace(std::string& out, const CsvRow& row);

// Called for every tag row with its record, reset and filled; the record is the reading's own
// buffer, which the callee may change (the import gives it its id).
using TakeTagRow = std::function<void(TagRecord& record, const CsvRow& row)>;

// Reads the rows of `reader` (a CsvReader, or a WorkbookRowSource) as the import takes them: header
// rows are skipped, a row too long is reported and skipped, every tag row is filled by the filler
// of its type (I/O rows look their device up in `devices`) and given to `take`. The reading ends at
// the end of the file, at the first row of no known type (reported when text follows it) or at the
// tag limit (reported). Reported per row, each finding naming the row's line (第N行), or in a
// workbook its sheet and row (工作表“NAME”第N行): texts cut to their fields, characters that GBK
// cannot hold, texts whose bytes are not GBK, texts that a NUL byte ends early, and a name that an
// earlier row has (with that row's place; both rows are taken). Returns the number of tag rows
// taken. Throws FileError from the file, WorkbookError from a workbook, and whatever `take` throws.
std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, Findings& findings,
                         const TakeTagRow& take);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_TAG_ROWS_H_
