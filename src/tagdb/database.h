// TAGNAME.DB: the header, the system area and the user records (docs/formats.md, "TAGNAME.DB").
#ifndef TAVORIN_TAGDB_DATABASE_H_
#define TAVORIN_TAGDB_DATABASE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/file_services.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// The signature block at offset 0 of TAGNAME.DB, DEVICE.DRV and TAVORIN.CFG.
inline constexpr std::size_t kSignatureSize = 20;
// Readers compare only the brand word and the blank after it; the version digits may differ.
inline constexpr std::size_t kSignatureComparedBytes = 12;
inline constexpr std::string_view kSignatureText = "Brelvantock V7.12";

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

// Reads the user record `index` into `record`. False when the file holds no complete record
// there ("no more records"); `record` may then hold part of the bytes read.
bool ReadUserRecord(File& file, std::int64_t index, TagRecord& record);

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_DATABASE_H_
