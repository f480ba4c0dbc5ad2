#include "tagdb/database.h"

#include <algorithm>
#include <cstring>

#include "tagdb/coding.h"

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
  file.Read(block.data(), block.size());
  return IsValidSignature(block);
}

std::int32_t ReadNextIndex(File& file) {
  std::uint8_t bytes[4];
  file.Seek(kNextIndexOffset);
  if (file.Read(bytes, sizeof bytes) < sizeof bytes) return kFirstUserIndex;
  return DecodeInt32(bytes);
}

bool ReadUserRecord(File& file, std::int64_t index, TagRecord& record) {
  file.Seek(UserRecordOffset(index));
  return file.Read(record.data(), TagRecord::kSize) == TagRecord::kSize;
}

}  // namespace tavorin
