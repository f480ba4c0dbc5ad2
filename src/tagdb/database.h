// TAGNAME.DB: the header, the system area and the user records (docs/formats.md, "TAGNAME.DB").
#ifndef TAVORIN_TAGDB_DATABASE_H_
#define TAVORIN_TAGDB_DATABASE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/file_services.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The signature block at offset 0 of TAGNAME.DB, DEVICE.DRV and TAVORIN.CFG.
inline constexpr std::size_t kSignatureSize = 20;
// Readers compare only the brand word and the blank after it; the version digits may differ.
inline constexpr std::size_t kSignatureComparedBytes = 12;
inline constexpr std::string_view kSignatureText = "Brelvantock V7.12";
// The version of the database format, as the signature names it: it belongs to the format and
// stays as it is whatever the version of the programs.
inline constexpr std::string_view kFormatVersion = "V7.12";
static_assert(kSignatureText.ends_with(kFormatVersion));

inline constexpr std::uint64_t kNextIndexOffset = 20;
inline constexpr std::size_t kSlotSize = 256;
inline constexpr int kSystemSlots = 49;
inline constexpr std::uint64_t kUserAreaOffset = 0x3100;  // kSystemSlots * kSlotSize
inline constexpr std::int32_t kFirstUserIndex = 26;
inline constexpr std::int32_t kFreeSlotId = 0xFFFF;
// User records written by the import get the id index - kFirstUserIndex + kFirstUserId.
inline constexpr std::int32_t kFirstUserId = 101;

using SignatureBlock = std::array<std::uint8_t, kSignatureSize>;

// "Brelvantock V7.12", its NUL, zero bytes.
SignatureBlock MakeSignatureBlock();

// Reads the signature block at offset 0 into a buffer preset to "File Header" and zero bytes, so
// that a file shorter than 12 bytes never passes, and compares the first 12 bytes.
bool HasValidSignature(File& file);
bool IsValidSignature(const SignatureBlock& block);

// The nextIndex field of the header. A file that ends before the field is complete is an empty
// database (kFirstUserIndex).
std::int32_t ReadNextIndex(File& file);

// The offset of the user record with the given index (computed in 64 bits).
constexpr std::uint64_t UserRecordOffset(std::int64_t index) {
  return kUserAreaOffset + static_cast<std::uint64_t>(index - kFirstUserIndex) * TagRecord::kSize;
}

// Reads the user records in index order, from kFirstUserIndex on, in chunks of up to
// kChunkRecords records instead of one seek and one read per record.
class UserRecordReader {
 public:
  static constexpr std::int64_t kChunkRecords = 64;

  explicit UserRecordReader(File& database) : database_(database) {}

  // The next user record, held by the reader until the next call; nullptr ("no more records")
  // when the file holds no complete record there. `needed` is how many records the caller needs
  // at least, this one included: a chunk never reaches further, so the reads cover the same bytes
  // as one read per record would.
  const TagRecord* Next(std::int64_t needed);

 private:
  File& database_;
  std::int64_t next_index_ = kFirstUserIndex;   // the index of the chunk's next read
  std::array<TagRecord, kChunkRecords> chunk_;  // read whole, as bytes
  std::size_t pos_ = 0;                         // the next record of the chunk
  std::size_t end_ = 0;                         // the complete records read into it
  bool at_end_ = false;
};

// The used user records in index order, as the export writes them and the check compares them:
// records are read from kFirstUserIndex on until `announced` used ones were met (nextIndex -
// kFirstUserIndex) or the file ends; free slots (id kFreeSlotId) are passed over.
class UsedRecordWalk {
 public:
  UsedRecordWalk(File& database, std::int64_t announced)
      : reader_(database), announced_(announced) {}

  // The next used record, held until the next call, and its index; nullptr once the announced
  // count is reached or the file holds no further complete record.
  const TagRecord* Next(std::int64_t& index) {
    while (used_ < announced_) {
      const TagRecord* record = reader_.Next(announced_ - used_);
      if (record == nullptr) break;
      index = next_index_++;
      if (record->Int(field::kId) == kFreeSlotId) continue;
      ++used_;
      return record;
    }
    return nullptr;
  }
  // The same, copied into `record`; false for no more records.
  bool Next(TagRecord& record, std::int64_t& index) {
    const TagRecord* next = Next(index);
    if (next != nullptr) record = *next;
    return next != nullptr;
  }

  std::int64_t used() const { return used_; }       // the used records met so far
  std::int64_t end() const { return next_index_; }  // one past the last index read

 private:
  UserRecordReader reader_;
  std::int64_t announced_;
  std::int64_t used_ = 0;
  std::int64_t next_index_ = kFirstUserIndex;
};

// Reads user records by index in any order. While the indexes go onward (a few free slots may lie
// between them), each chunk read is twice as long as the one before, up to kChunkRecords records,
// so that a walk in index order costs about the reads of UserRecordReader; after a jump back or
// far ahead it reads one record, or the records that the caller says it needs.
class UserRecordFetcher {
 public:
  static constexpr std::int64_t kChunkRecords = 64;

  // `end` is one past the last index that a read may reach (nextIndex).
  UserRecordFetcher(File& database, std::int64_t end) : database_(database), end_(end) {}

  // Copies the user record of `index` into `record`. False when the file holds no complete record
  // there or `index` is not below `end`. `needed` is how many records from `index` on the caller
  // fetches next, this one included: a read there covers at least those, up to kChunkRecords.
  bool Fetch(std::int64_t index, TagRecord& record, std::int64_t needed = 1);

 private:
  File& database_;
  std::int64_t end_;
  std::int64_t first_ = 0;  // the index of the chunk's first record
  std::int64_t count_ = 0;  // the complete records in the chunk
  std::int64_t run_ = 1;    // the records that the onward reads have doubled to
  std::array<std::uint8_t, kChunkRecords * TagRecord::kSize> chunk_;
};

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_DATABASE_H_
