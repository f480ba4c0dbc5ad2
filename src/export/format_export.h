// The writing of the rows of one format, which the export command runs between its checks of the
// database and the replacement of the file: TAGNAME.CSV (csv_export.cc) or the workbook
// TAGNAME.XLSX (workbook_export.cc).
#ifndef TAVORIN_EXPORT_FORMAT_EXPORT_H_
#define TAVORIN_EXPORT_FORMAT_EXPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/user_interface.h"
#include "base/file_services.h"
#include "export/export_command.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// What the writing met in the database.
struct WalkResult {
  std::int64_t rows = 0;
  std::int64_t used = 0;     // used records met
  std::int64_t skipped = 0;  // used records of a type that is not exported
};

// The progress window of an export, updated for every tag: its third line names the tag, its
// fourth counts the tags (已转换 12,345 / 60,000 个变量).
class TagProgress {
 public:
  TagProgress(UserInterface& ui, std::string_view title, std::int64_t total)
      : ui_(ui), title_(title), total_(total) {}

  // Shows `record` as the tag `done` of the total. Throws Cancelled when the user asked to stop.
  void Show(const TagRecord& record, std::int64_t done);

 private:
  UserInterface& ui_;
  std::string_view title_;
  std::int64_t total_;
  std::string line_;
  std::string counter_;
};

// Writes the user records of `database` (whose next index is `next_index`) to `target` as
// TAGNAME.CSV in `encoding`: a row for every used record, a header row before every run of one
// type; with a `filter`, only for the records that it matches. Throws FileError and Cancelled.
WalkResult WriteCsv(UserInterface& ui, File& database, std::int32_t next_index, File& target,
                    CsvEncoding encoding, const TagFilter& filter = {});

// The same as TAGNAME.XLSX: one sheet per type, in the order of the types' first records. Throws
// FileError, WorkbookError and Cancelled.
WalkResult WriteWorkbook(UserInterface& ui, File& database, std::int32_t next_index, File& target,
                         const TagFilter& filter = {});

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_FORMAT_EXPORT_H_
