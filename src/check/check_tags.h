// What an import of TAGNAME.CSV would do to the tags of TAGNAME.DB, found without writing a byte:
// the findings of the import's reading, and the tags added, removed and changed.
#ifndef TAVORIN_CHECK_CHECK_TAGS_H_
#define TAVORIN_CHECK_CHECK_TAGS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/project.h"
#include "base/file_services.h"
#include "import/row_source.h"
#include "import/tag_rows.h"
#include "tagdb/device_table.h"

namespace tavorin {

// How TAGNAME.DB was found. Unless it is kValid or kEndsEarly, every tag of the CSV is added.
enum class DatabaseState {
  kValid,
  kMissing,      // no TAGNAME.DB, or an empty file
  kNotDatabase,  // a file without the signature
  kDamaged,      // a nextIndex below 26
  kEndsEarly,    // fewer records than nextIndex announces; the ones there are compared
};

struct CheckResult {
  std::string_view source_name = kCsvFileName;  // the file read: TAGNAME.CSV or TAGNAME.XLSX
  std::string_view encoding;  // a CSV's, as it was read: "GBK" or "UTF-8"; empty for a workbook
  std::int64_t tags = 0;      // the tag rows that the import takes
  std::int64_t unchanged = 0;
  // Tags of the database that keep their name but get another id, which the import gives by the
  // order of the rows.
  std::int64_t renumbered = 0;
  std::int64_t findings = 0;  // what the import's warning would report
  std::string findings_text;  // its lines, as the warning has them
  DatabaseState database = DatabaseState::kMissing;
  std::int64_t announced = 0;      // kEndsEarly: the tags that nextIndex announces
  std::int64_t database_tags = 0;  // the used records read from TAGNAME.DB
  // The tags whose records hold bytes that no column carries (reserved bytes, limits of a type
  // without them, bytes behind a text's NUL) and differ from what the import writes, which
  // resets them; and those fields ("最大值、字节316–319").
  std::int64_t reset_tags = 0;
  std::string reset_fields;
  // "第N行：NAME (TYPE)" for a tag that no record of the database has.
  ReportList added;
  // "NAME (TYPE)" for a record of the database that no row names, in the order of the records.
  ReportList removed;
  // "第N行：NAME (TYPE)", then a line "  HEADER：OLD → NEW" for each column whose text changes.
  ReportList changed;
};

// Reads `rows` (TAGNAME.CSV or TAGNAME.XLSX, named `source_name` in the report) as the import reads
// them, with the import's devices, and compares every tag that it takes with the record of the
// same name in `database_path` (the n-th row of a name with the n-th record of it). A column
// changes when the text that the export writes for it changes; the limit flags, which the import
// sets from the limits, are compared as well. Opens the database read-only and creates no file.
// Throws FileError (and WorkbookError from a workbook).
CheckResult CheckTags(FileSystem& fs, RowSource& rows, std::string_view source_name,
                      const std::string& database_path, const DeviceTable& devices);

}  // namespace tavorin

#endif  // TAVORIN_CHECK_CHECK_TAGS_H_
