// Eight bytes of a text at a time: the scans of the readers look at a word of 64 bits where they
// would look at its bytes one by one.
#ifndef TAVORIN_BASE_BYTE_WORDS_H_
#define TAVORIN_BASE_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavorin {

inline constexpr std::uint64_t kWordOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kWordHighs = 0x8080808080808080u;

// The eight bytes at `p`, the first one the lowest.
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xFFu) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// The high bit of each byte of `word` that is zero, exact up to the lowest such byte (a borrow
// may mark bytes above it).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return (word - kWordOnes) & ~word & kWordHighs;
}

// The same for the bytes that equal `byte`.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char byte) {
  return ZeroBytes(word ^ (kWordOnes * static_cast<unsigned char>(byte)));
}

// The high bit of each byte of `word` below `bound` (at most 0x80), exact up to the lowest such
// byte.
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char bound) {
  return (word - kWordOnes * bound) & ~word & kWordHighs;
}

// The number of the lowest byte that a mask of these marks (not 0).
constexpr int FirstMarkedByte(std::uint64_t marks) { return std::countr_zero(marks) / 8; }

// True when the eight bytes are ASCII and none of them is NUL.
constexpr bool IsAsciiWithoutNul(std::uint64_t word) {
  return ((word & kWordHighs) | ZeroBytes(word)) == 0;
}

}  // namespace tavorin

#endif  // TAVORIN_BASE_BYTE_WORDS_H_
