// The bytes in which two blocks of bytes differ, as bits, 64 bytes at a time: byte 64 * k + i is
// bit i of bytes[k].
#ifndef TAVORIN_BASE_WORD_DIFFERENCES_H_
#define TAVORIN_BASE_WORD_DIFFERENCES_H_

#include <cstddef>
#include <cstdint>

namespace tavorin {

// Sets bytes[k] to the bytes of block k in which the `size` bytes at `a` and `b` differ (`size` a
// multiple of 64, at most 64 blocks), for each block that differs, and returns those blocks: bit k
// for block k. The bytes of the other blocks stay as they are or are set to 0. Faster where `a` and
// `b` are aligned to 16 bytes.
std::uint64_t MarkDifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                                 std::uint64_t* bytes);

// The same, a word at a time: what MarkDifferingBytes does where the processor has no lanes.
std::uint64_t MarkDifferingBytesOneByOne(const std::uint8_t* a, const std::uint8_t* b,
                                         std::size_t size, std::uint64_t* bytes);

// The same in lanes of the widest kind that this processor has, else one by one. Each build has
// one of its own (word_differences_*.cc).
std::uint64_t MarkDifferingBytesInLanes(const std::uint8_t* a, const std::uint8_t* b,
                                        std::size_t size, std::uint64_t* bytes);

// The same in 16-byte lanes where the processor has them, else one by one: what
// MarkDifferingBytesInLanes does where it has no wider ones.
std::uint64_t MarkDifferingBytesIn16ByteLanes(const std::uint8_t* a, const std::uint8_t* b,
                                              std::size_t size, std::uint64_t* bytes);

// The words of eight bytes that hold a marked byte of a block: bit w for the bytes 8w to 8w + 7.
constexpr std::uint64_t WordsOfBytes(std::uint64_t bytes) {
  // Each byte of the mask holds the marks of one word: folded into its lowest bit, then gathered
  // into the top byte by the multiplication.
  bytes |= bytes >> 4;
  bytes |= bytes >> 2;
  bytes |= bytes >> 1;
  return ((bytes & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

}  // namespace tavorin

#endif  // TAVORIN_BASE_WORD_DIFFERENCES_H_
