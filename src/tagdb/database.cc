/*
 * Checks a tag database's signature, decodes its next-index field and delivers user records in
 * chunks, either in index order or by index. Each function that reads seeks first, so calls on one
 * File can be mixed whatever position the last one left. Both readers divide the bytes read by the
 * record size, so a record cut off by the file's end is never handed out.
 */
#include "tagdb/database.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/little_endian.h"

namespace tavorin {

SignatureBlock MakeSignatureBlock() {
  SignatureBlock block{};
  std::copy(kSignatureText.begin(), kSignatureText.end(), block.begin());
  return block;
}

bool IsValidSignature(const SignatureBlock& block) {
  return std::equal(block.begin(), block.begin() + kSignatureComparedBytes, kSignatureText.begin());
}

bool HasValidSignature(File& file) {
  constexpr std::string_view kPreset = "File Header";
  SignatureBlock block{};
  std::copy(kPreset.begin(), kPreset.end(), block.begin());
  file.Seek(0);
  // The count read needs no check: a file holding only "Brelv" leaves "BrelvHeader" in the block,
  // which fails at the sixth byte.
  file.Read(block.data(), block.size());
  return IsValidSignature(block);
}

std::int32_t ReadNextIndex(File& file) {
  std::uint8_t bytes[4];
  file.Seek(kNextIndexOffset);
  if (file.Read(bytes, sizeof bytes) < sizeof bytes) return kFirstUserIndex;
  return DecodeInt32(bytes);
}

const TagRecord* UserRecordReader::Next(std::int64_t needed) {
  // The records' bytes are read into them as into any byte array.
  static_assert(sizeof(TagRecord) == TagRecord::kSize && std::is_trivially_copyable_v<TagRecord>);
  if (pos_ == end_) {
    if (at_end_) return nullptr;
    const std::int64_t records = std::min(needed, kChunkRecords);
    database_.Seek(UserRecordOffset(next_index_));
    const std::size_t read = database_.Read(&chunk_, records * TagRecord::kSize);
    pos_ = 0;
    end_ = read / TagRecord::kSize;
    at_end_ = read < static_cast<std::size_t>(records) * TagRecord::kSize;
    // Moves on by the records asked for, even after a short read; at_end_ then prevents another
    // read, so the difference has no effect.
    next_index_ += records;
    if (end_ == 0) return nullptr;
  }
  return &chunk_[pos_++];
}

bool UserRecordFetcher::Fetch(std::int64_t index, TagRecord& record, std::int64_t needed) {
  if (index < first_ || index >= first_ + count_) {
    if (index < kFirstUserIndex || index >= end_) return false;
    const std::int64_t chunk_end = first_ + count_;
    const bool onward = count_ > 0 && index >= chunk_end && index < chunk_end + kChunkRecords;
    // With needed at 1, fetching 26, 27 and 29 in turn reads 1, 2 and 4 records: 26, then 27 to
    // 28, then 29 to 32, unless end_ comes sooner.
    run_ = onward ? std::min(run_ * 2, kChunkRecords) : 1;
    const std::int64_t records =
        std::min(std::max(run_, std::min(needed, kChunkRecords)), end_ - index);
    database_.Seek(UserRecordOffset(index));
    const std::size_t read =
        database_.Read(chunk_.data(), static_cast<std::size_t>(records) * TagRecord::kSize);
    first_ = index;
    count_ = static_cast<std::int64_t>(read / TagRecord::kSize);
    if (count_ == 0) return false;
  }
  std::copy_n(chunk_.data() + (index - first_) * TagRecord::kSize, TagRecord::kSize, record.data());
  return true;
}

}  // namespace tavorin
