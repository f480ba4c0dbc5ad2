// The new TAGNAME.DB of an import: its system area and its user records (layout:
// docs/formats.md, "TAGNAME.DB").
#ifndef TAVORIN_TAGDB_NEW_DATABASE_H_
#define TAVORIN_TAGDB_NEW_DATABASE_H_

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/file_services.h"
#include "tagdb/database.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The tag types of the system slots; no user record has them.
inline constexpr std::int32_t kSystemDiscreteType = 10;
inline constexpr std::int32_t kSystemIntegerType = 11;
inline constexpr std::int32_t kSystemMessageType = 13;
inline constexpr std::int32_t kSystemSpecialType = 14;
// Slots 1 to 26 hold the system variables, slots 27 to 48 are free.
inline constexpr int kSystemVariables = 26;

// True when `name` is the name of one of the system variables of a fresh system area.
bool IsSystemVariableName(std::string_view name);

// The database that an import writes into a new, empty file, which then replaces TAGNAME.DB
// whole. Its bytes are those that preparing the old file in place and appending record by
// record would give: the header and system area of `previous` when that is a valid database, a
// fresh system area otherwise, then the user records numbered from 101.
class NewDatabase {
 public:
  // Records gathered before they are written: 256 KiB a write.
  static constexpr std::int64_t kChunkRecords = 256;

  // Writes the header (nextIndex 26) and the system area into `out`. When `previous` (the
  // database being replaced, or nullptr for none) has a valid signature, they are its first
  // 0x3100 bytes, version digits and all 49 slots kept, a shorter file completed with zero
  // bytes; anything else gets the fresh system area with the 26 system variables and 22 free
  // slots. `previous` is only read. Throws FileError.
  NewDatabase(File& out, File* previous);

  // The buffer that the next Append gathers its record in. A record filled there is appended
  // without a copy; the buffer holds whatever an earlier record left in it.
  TagRecord& NextRecord() {
    // The Append that fills the chunk writes it.
    assert(gathered_count_ < static_cast<std::size_t>(kChunkRecords));
    return gathered_[gathered_count_];
  }

  // Appends `record` as the next user record, giving it its id (index - 26 + 101). `record` may
  // be NextRecord(). Throws FileError.
  void Append(TagRecord& record);

  // Writes the records still gathered, then nextIndex into the header: the last write.
  void Finish();

 private:
  void WriteGathered();

  File& out_;
  std::int32_t next_index_ = kFirstUserIndex;
  // Room for kChunkRecords records, of which the first gathered_count_ are used.
  std::unique_ptr<TagRecord[]> gathered_;
  std::size_t gathered_count_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_NEW_DATABASE_H_
