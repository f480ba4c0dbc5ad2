/*
 * Compares two byte ranges in portable code, giving a mask of differing bytes per block and a mask
 * of differing blocks; the general entry point passes on to the lanes.
 */
#include "base/word_differences.h"

#include <cstring>

namespace tavorin {

std::uint64_t MarkDifferingBytesOneByOne(const std::uint8_t* a, const std::uint8_t* b,
                                         std::size_t size, std::uint64_t* bytes) {
  // Blocks of 64 bytes, which memcmp passes over fast: most of them are equal.
  constexpr std::size_t kBlock = 64;
  std::uint64_t blocks = 0;
  for (std::size_t k = 0; k < size / kBlock; ++k) {
    const std::uint8_t* p = a + k * kBlock;
    const std::uint8_t* q = b + k * kBlock;
    if (std::memcmp(p, q, kBlock) == 0) continue;
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      if (p[i] != q[i]) differ |= std::uint64_t{1} << i;
    }
    // Written only for a differing block: if byte 70 alone differs, bytes[1] becomes 0x40 and the
    // result is 2.
    bytes[k] = differ;
    blocks |= std::uint64_t{1} << k;
  }
  return blocks;
}

std::uint64_t MarkDifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                                 std::uint64_t* bytes) {
  return MarkDifferingBytesInLanes(a, b, size, bytes);
}

}  // namespace tavorin
