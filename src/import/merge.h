// The merge: the rows of TAGNAME.CSV (or TAGNAME.XLSX) update the records of TAGNAME.DB that
// carry their names, in place, and tags of new names are appended; every other record keeps its
// bytes, its index and its id.
//
// A row is matched to the used record of exactly its name (the name as the import stores it). Of
// a matched row only the columns whose value differs from the value the export shows for the
// record are written, so that a row exported and read back unedited changes no byte: not the
// reals beyond four decimals, not the reserved bytes, not a limit flag whose limit is 0. A limit
// flag follows its limit only when the limit is written. A row of another type than its record
// is refused. A new tag is appended after the last used record with the next id that no record
// holds (never kFreeSlotId or above). With `delete_missing`, the user records that no row names
// are marked free; otherwise they stay as they are. A name that two rows have, or two records,
// stops the merge before anything is written.
#ifndef TAVORIN_IMPORT_MERGE_H_
#define TAVORIN_IMPORT_MERGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "import/name_table.h"
#include "import/row_source.h"
#include "import/tag_rows.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"

namespace tavorin {

struct MergeOptions {
  bool delete_missing = false;  // mark the user records that no row names free
};

// What a merge does, or did.
struct MergeResult {
  std::string_view source_name;
  bool delete_missing = false;
  std::int64_t tags = 0;           // the tag rows read
  std::int64_t unchanged = 0;      // matched rows that change no byte of their record
  std::int64_t database_tags = 0;  // the used records of the database before the merge
  std::int64_t missing = 0;        // user records that no row names (kept, or deleted)
  std::int64_t next_index = 0;     // the nextIndex of the merged database
  // "第N行：NAME (TYPE)", then a line "  HEADER：OLD → NEW" for each column written.
  ReportList changed;
  // "第N行：NAME (TYPE)，ID n".
  ReportList added;
  // "NAME (TYPE)，ID n": the records marked free (delete_missing).
  ReportList deleted;
  // "第N行：…": rows not merged (another type than their record, beyond the tag limit).
  ReportList refused;
  // What the merge's warning reports: the findings of the reading and the refused rows.
  ReportList findings;
  // Names that two rows, or two records, have: each stops the merge.
  ReportList duplicates;

  bool stopped() const { return duplicates.count() > 0; }
};

// The file of the merged database: a copy of the previous one, in which records are rewritten,
// appended and marked free.
class MergedDatabase {
 public:
  // Copies `previous` (a valid database, only read) whole into `out`, a user area that the file
  // does not reach completed with zero bytes. Throws FileError.
  MergedDatabase(File& out, File& previous);

  // Records appended are gathered before they are written: 256 KiB a write.
  static constexpr std::int64_t kChunkRecords = 256;

  // Writes the user record of `index`. Throws FileError.
  void Write(std::int64_t index, const TagRecord& record);
  // Writes the user record of `index`, one past the one appended before (the first anywhere
  // after the last used record). Throws FileError.
  void Append(std::int64_t index, const TagRecord& record);
  // Gives the user record of `index` the id kFreeSlotId; its other bytes stay. Throws FileError.
  void MarkFree(std::int64_t index);
  // Writes the records still gathered, then nextIndex into the header: the last write. Throws
  // FileError.
  void Finish(std::int64_t next_index);

 private:
  void WriteGathered();

  File& out_;
  std::int64_t gathered_from_ = 0;  // the index of the first record gathered
  std::vector<std::uint8_t> gathered_;
};

// The used records of a database by name, and the merge of rows into them.
class TagMerger {
 public:
  // Reads the used records of `database` (a valid signature, nextIndex of 26 or more), which must
  // stay open and unchanged while the merger is used. A name that two records have is a duplicate
  // of every Run. Throws FileError.
  explicit TagMerger(File& database);

  // Merges `rows` (read as the import reads them, with its devices) into the records. With `out`,
  // writes the merged database there (a name found twice then throws RefusedInput: the file
  // changed since a run without `out` found none); without, only tells what a merge would do.
  // `each_row` is called after every tag row. May be run more than once. Throws FileError (and
  // WorkbookError from a workbook).
  MergeResult Run(RowSource& rows, std::string_view source_name, const DeviceTable& devices,
                  const MergeOptions& options, MergedDatabase* out,
                  const TakeTagRow& each_row = nullptr);

 private:
  struct Entry {
    std::int64_t index;
    std::int32_t id;
    std::int32_t type;
    std::uint32_t name;  // its number in names_
  };

  File& database_;
  NameTable names_;
  std::vector<std::uint32_t> entry_of_name_;  // the first record of each name
  std::vector<Entry> entries_;
  ReportList database_duplicates_;
  std::int64_t announced_ = 0;    // the used records that nextIndex counts
  std::int64_t last_index_ = 0;   // of the last used record; kFirstUserIndex - 1 for none
  std::int64_t other_types_ = 0;  // used records of no user type, which no row can name
  std::int32_t max_id_ = 0;       // the highest id below kFreeSlotId that a record holds
  std::vector<bool> held_ids_;    // the ids below kFreeSlotId that records hold
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_MERGE_H_
