#include "base/field_marks.h"

#include "base/byte_words.h"

namespace tavorin {
namespace {

// The high bit of each byte of `word` that equals `byte`, exactly: each byte's low seven bits are
// added to without a carry out of the byte, so that no borrow marks a byte above a match.
constexpr std::uint64_t BytesExactlyEqual(std::uint64_t word, char byte) {
  constexpr std::uint64_t kLows = ~kWordHighs;
  const std::uint64_t x = word ^ (kWordOnes * static_cast<unsigned char>(byte));
  return ~(((x & kLows) + kLows) | x) & kWordHighs;
}

// Bit i for each byte i of `marks` whose high bit is set: the multiplication gathers them into the
// top byte.
constexpr std::uint64_t GatheredBytes(std::uint64_t marks) {
  return ((marks >> 7) * 0x0102040810204080u) >> 56;
}

// The marks of the 64 bytes at `p`.
void MarkBlock(const char* p, std::uint64_t& commas, std::uint64_t& stops) {
  commas = 0;
  stops = 0;
  for (std::size_t at = 0; at < kMarkedBytes; at += 8) {
    const std::uint64_t word = LoadWord(p + at);
    commas |= GatheredBytes(BytesExactlyEqual(word, ',')) << at;
    stops |= GatheredBytes(BytesExactlyEqual(word, '"') | BytesExactlyEqual(word, '\n')) << at;
  }
}

}  // namespace

void MarkFieldBytesInWords(const char* bytes, std::size_t size, std::uint64_t* commas,
                           std::uint64_t* stops) {
  char tail[kMarkedBytes];
  for (std::size_t block = 0; block * kMarkedBytes < size; ++block) {
    MarkBlock(MarkedBlock(bytes, size, block * kMarkedBytes, tail), commas[block], stops[block]);
  }
}

}  // namespace tavorin
