// The differing words in 16-byte lanes (SSE2, which every x86-64 processor has): the bytes of 64
// at a time are compared into a mask of 64 bits, one for each byte, and the mask's bytes are
// gathered into the bits of their words.
#include <emmintrin.h>

#include "base/word_differences.h"

namespace tavorin {
namespace {

__m128i EqualLane(const std::uint8_t* a, const std::uint8_t* b, int lane) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * lane));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * lane));
  return _mm_cmpeq_epi8(x, y);
}

std::uint64_t Mask(__m128i lane) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lane)); }

// The bits of the 64 bytes at `a` and `b` that differ, the first byte the lowest: 0 when all of
// them are equal, which one mask of the four lanes together tells, as most blocks are.
std::uint64_t DifferingBytes(const std::uint8_t* a, const std::uint8_t* b) {
  const __m128i e0 = EqualLane(a, b, 0);
  const __m128i e1 = EqualLane(a, b, 1);
  const __m128i e2 = EqualLane(a, b, 2);
  const __m128i e3 = EqualLane(a, b, 3);
  if (Mask(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF) return 0;
  return ~(Mask(e0) | Mask(e1) << 16 | Mask(e2) << 32 | Mask(e3) << 48);
}

// Bit i for each byte i of `marks` that is not 0.
std::uint64_t MarkedBytes(std::uint64_t marks) {
  marks |= marks >> 4;
  marks |= marks >> 2;
  marks |= marks >> 1;
  // Each byte's lowest bit, gathered into the top byte by the multiplication.
  return ((marks & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

}  // namespace

std::size_t MarkDifferingWordsInLanes(const std::uint8_t* a, const std::uint8_t* b,
                                      std::size_t size, std::uint64_t* bits) {
  constexpr std::size_t kBlock = 64;
  for (std::size_t at = 0; at < size; at += kBlock) {
    const std::uint64_t differ = DifferingBytes(a + at, b + at);
    if (differ == 0) continue;
    const std::size_t word = at / 8;
    bits[word / 64] |= MarkedBytes(differ) << (word % 64);
  }
  return size;
}

}  // namespace tavorin
