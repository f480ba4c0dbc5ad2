// Preparing TAGNAME.DB for an import and appending its user records (layout: docs/formats.md,
// "TAGNAME.DB").
#ifndef TAVORIN_TAGDB_NEW_DATABASE_H_
#define TAVORIN_TAGDB_NEW_DATABASE_H_

#include <cstdint>
#include <string>

#include "base/file_services.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The tag types of the system slots; no user record has them.
inline constexpr std::int32_t kSystemDiscreteType = 10;
inline constexpr std::int32_t kSystemIntegerType = 11;
inline constexpr std::int32_t kSystemMessageType = 13;
inline constexpr std::int32_t kSystemSpecialType = 14;
// Slots 1 to 26 hold the system variables, slots 27 to 48 are free.
inline constexpr int kSystemVariables = 26;

// Leaves the database at `path` with its header and system area only (0x3100 bytes, nextIndex 26
// in the header). A file with a valid signature keeps its 49 slots and version digits and is cut
// to 0x3100 (a shorter one grows with zeros); anything else (missing, empty, short, foreign)
// becomes the fresh database with the 26 system variables and 22 free slots. The fresh
// database's signature block is written last, after the whole system area, so a failure in
// between never leaves a file that passes the signature test. Opens (OpenMode::kKeep) and closes
// the file. Throws FileError.
void InitDatabase(FileSystem& fs, const std::string& path);

// Appends `record` as user record `index` (every caller passes the current nextIndex, which is at
// least kFirstUserIndex): sets its id to index - 26 + 101, writes the 1024 bytes at
// UserRecordOffset(index) first and then index + 1 as nextIndex at offset 20, so the header never
// counts a record that is not in the file. Opens and closes the file for every record. Throws
// FileError.
void AppendRecord(FileSystem& fs, const std::string& path, std::int32_t index, TagRecord& record);

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_NEW_DATABASE_H_
