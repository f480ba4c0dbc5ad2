#include "base/word_differences.h"

#include <cstring>

namespace tavorin {

void MarkDifferingWordsOneByOne(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                                std::uint64_t* bits) {
  // Blocks of 64 bytes, which memcmp passes over fast: most of them are equal.
  constexpr std::size_t kBlock = 64;
  for (std::size_t at = 0; at < size; at += kBlock) {
    if (std::memcmp(a + at, b + at, kBlock) == 0) continue;
    for (std::size_t w = at / 8; w < (at + kBlock) / 8; ++w) {
      if (std::memcmp(a + w * 8, b + w * 8, 8) != 0) bits[w / 64] |= std::uint64_t{1} << (w % 64);
    }
  }
}

void MarkDifferingWords(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                        std::uint64_t* bits) {
  if (MarkDifferingWordsInLanes(a, b, size, bits) == 0)
    MarkDifferingWordsOneByOne(a, b, size, bits);
}

}  // namespace tavorin
