// The reading of the tag rows of TAGNAME.CSV or TAGNAME.XLSX as the import takes them, and what
// it finds to report.
#ifndef TAVORIN_IMPORT_TAG_ROWS_H_
#define TAVORIN_IMPORT_TAG_ROWS_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/message.h"
#include "import/csv_reader.h"
#include "import/fill_record.h"
#include "import/name_table.h"
#include "import/row_source.h"
#include "tagdb/device_table.h"
#include "tagdb/new_database.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The most tags an imported database holds: the next one would get the free-slot id 0xFFFF.
inline constexpr std::int64_t kMaxImportedTags = 65434;

// The entries of a report (the findings of a reading, a part of the check's report), each of one
// or more lines. Keeps the text of the first kMaxListed entries and counts the rest, so that
// memory stays bounded whatever the files hold.
class ReportList {
 public:
  static constexpr std::int64_t kMaxListed = 1000;

  // Starts an entry. Its lines follow through the returned string, separated by '\n' and without
  // one at the end, or nowhere (nullptr) once kMaxListed entries are listed.
  std::string* Add();
  // Adds an entry of one line: `pattern` with its arguments (AppendMessage).
  void Add(std::string_view pattern, std::initializer_list<MessageArg> args);

  std::int64_t count() const { return count_; }
  std::int64_t unlisted() const { return count_ > kMaxListed ? count_ - kMaxListed : 0; }
  // The listed entries, separated by '\n'.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::int64_t count_ = 0;
};

// The findings of a reading as its warning shows them, one a line: the listed ones, then how many
// more there were (另有N条未列出。). Empty when there are none.
std::string FindingsText(const ReportList& findings);

// The finding of a reading of `source_name` that took no tag row while the database it replaces
// counts `previous_tags` tags: added to `findings` when there were any.
void AddNoTagRowsFinding(ReportList& findings, std::string_view source_name,
                         std::int64_t previous_tags);

// A row's place, as the findings name it: "第N行", or in a workbook "工作表“NAME”第N行".
std::string RowPlace(const TextRow& row);

// Called for every tag row with its record, reset and filled; the record is the reading's own
// buffer, or the next record of the database that the rows are filled in, which the callee may
// change (the import gives it its id). `map` tells where the row's
// columns are when its header row names them in another order or lacks some (the row's fields
// are the layout's columns in order when it is null).
using TakeTagRow = std::function<void(TagRecord& record, const TextRow& row, const ColumnMap* map)>;

// Reads the rows of `reader` (a CsvReader, or a WorkbookRowSource) as the import takes them: header
// rows are skipped, a row too long is reported and skipped, every tag row is filled by the filler
// of its type (I/O rows look their device up in `devices`) and given to `take`. The reading ends at
// the end of the file, at the first row of no known type (reported when text follows it) or at the
// tag limit (reported). Reported per row, each finding naming the row's line (第N行), or in a
// workbook its sheet and row (工作表“NAME”第N行): texts cut to their fields, characters that GBK
// cannot hold, texts whose bytes are not GBK, texts that a NUL byte ends early, and a name that an
// earlier row has (with that row's place; both rows are taken). Returns the number of tag rows
// taken. A history curve may name a tag of the file, a system variable or, in a merge, a tag of
// the database it updates, whose names are `database_names` (nullptr for the import and the
// check); any other name is reported. In a merge the findings of a header row that lacks
// columns say that the database's tags keep theirs. The reading's tables are sized for the rows
// that `reader` expects. With `in_place`, every row is filled in in_place->NextRecord(), which
// `take` appends, so that the record is not copied again. Throws FileError from the file,
// WorkbookError from a workbook, and whatever `take` throws.
std::int64_t ReadTagRows(RowSource& reader, const DeviceTable& devices, ReportList& findings,
                         const TakeTagRow& take, const NameTable* database_names = nullptr,
                         NewDatabase* in_place = nullptr);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_TAG_ROWS_H_
