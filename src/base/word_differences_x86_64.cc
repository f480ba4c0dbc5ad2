// The differing bytes in lanes: of 32 bytes (AVX2) where the processor says at run time that it has
// them, else of 16 bytes (SSE2, which every x86-64 processor has). The bytes of 64 at a time are
// compared into a mask of 64 bits, one for each byte.
#include <immintrin.h>

#include <cstdint>

#include "base/word_differences.h"

namespace tavorin {
namespace {

constexpr std::size_t kBlock = 64;

// Lanes of aligned bytes are compared straight from memory, which saves a load each.
template <bool kAligned>
__m128i Load(const std::uint8_t* p) {
  const auto* lane = reinterpret_cast<const __m128i*>(p);
  return kAligned ? _mm_load_si128(lane) : _mm_loadu_si128(lane);
}

template <bool kAligned>
__m128i EqualLane(const std::uint8_t* a, const std::uint8_t* b, int lane) {
  return _mm_cmpeq_epi8(Load<kAligned>(a + 16 * lane), Load<kAligned>(b + 16 * lane));
}

std::uint64_t Mask(__m128i lane) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lane)); }

template <bool kAligned>
std::uint64_t MarkBlocks(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                         std::uint64_t* bytes) {
  std::uint64_t blocks = 0;
  for (std::size_t k = 0; k < size / kBlock; ++k) {
    const std::uint8_t* p = a + k * kBlock;
    const std::uint8_t* q = b + k * kBlock;
    const __m128i e0 = EqualLane<kAligned>(p, q, 0);
    const __m128i e1 = EqualLane<kAligned>(p, q, 1);
    const __m128i e2 = EqualLane<kAligned>(p, q, 2);
    const __m128i e3 = EqualLane<kAligned>(p, q, 3);
    // Most blocks are equal, which one mask of the four lanes together tells.
    if (Mask(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF) continue;
    bytes[k] = ~(Mask(e0) | Mask(e1) << 16 | Mask(e2) << 32 | Mask(e3) << 48);
    blocks |= std::uint64_t{1} << k;
  }
  return blocks;
}

#define TAVORIN_AVX2 __attribute__((target("avx2")))

TAVORIN_AVX2 __m256i EqualWideLane(const std::uint8_t* a, const std::uint8_t* b, int lane) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32 * lane));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32 * lane));
  return _mm256_cmpeq_epi8(x, y);
}

TAVORIN_AVX2 std::uint64_t WideMask(__m256i lane) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lane));
}

// The blocks at `at` and `at` + 64, in ymm registers only: no vector is spilled to the stack, which
// a 64-bit Windows build could not align for it.
TAVORIN_AVX2 inline __attribute__((always_inline)) void MarkBlockPair(const std::uint8_t* a,
                                                                      const std::uint8_t* b,
                                                                      std::size_t at,
                                                                      std::uint64_t* bytes,
                                                                      std::uint64_t& blocks) {
  const __m256i e0 = EqualWideLane(a + at, b + at, 0);
  const __m256i e1 = EqualWideLane(a + at, b + at, 1);
  const __m256i e2 = EqualWideLane(a + at, b + at, 2);
  const __m256i e3 = EqualWideLane(a + at, b + at, 3);
  // Most pairs are equal, which one mask of the four lanes together tells.
  if (WideMask(_mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3))) ==
      0xFFFFFFFF) {
    return;
  }
  const std::size_t k = at / kBlock;
  const std::uint64_t first = ~(WideMask(e0) | WideMask(e1) << 32);
  const std::uint64_t second = ~(WideMask(e2) | WideMask(e3) << 32);
  bytes[k] = first;
  bytes[k + 1] = second;
  // A test and an OR for each: fewer steps than making the two bits of the tests.
  if (first != 0) blocks |= std::uint64_t{1} << k;
  if (second != 0) blocks |= std::uint64_t{2} << k;
}

// Two blocks a step (`size` a multiple of 128).
TAVORIN_AVX2 std::uint64_t MarkBlockPairs(const std::uint8_t* a, const std::uint8_t* b,
                                          std::size_t size, std::uint64_t* bytes) {
  std::uint64_t blocks = 0;
  for (std::size_t at = 0; at < size; at += 2 * kBlock) MarkBlockPair(a, b, at, bytes, blocks);
  return blocks;
}

// The same for the 1,024 bytes of a tag record, the size that nearly every call compares: the
// loop unrolled, its counting and the blocks' shifts gone.
constexpr std::size_t kRecordSize = 1024;
TAVORIN_AVX2 std::uint64_t MarkRecordBlockPairs(const std::uint8_t* a, const std::uint8_t* b,
                                                std::uint64_t* bytes) {
  std::uint64_t blocks = 0;
#pragma GCC unroll 8
  for (std::size_t at = 0; at < kRecordSize; at += 2 * kBlock) {
    MarkBlockPair(a, b, at, bytes, blocks);
  }
  return blocks;
}

}  // namespace

std::uint64_t MarkDifferingBytesInLanes(const std::uint8_t* a, const std::uint8_t* b,
                                        std::size_t size, std::uint64_t* bytes) {
  if (!__builtin_cpu_supports("avx2")) return MarkDifferingBytesIn16ByteLanes(a, b, size, bytes);
  if (size == kRecordSize) return MarkRecordBlockPairs(a, b, bytes);
  // The last block alone when their number is odd.
  const std::size_t pairs = size / (2 * kBlock) * (2 * kBlock);
  std::uint64_t blocks = MarkBlockPairs(a, b, pairs, bytes);
  if (pairs < size) {
    blocks |=
        MarkDifferingBytesIn16ByteLanes(a + pairs, b + pairs, size - pairs, bytes + pairs / kBlock)
        << (pairs / kBlock);
  }
  return blocks;
}

std::uint64_t MarkDifferingBytesIn16ByteLanes(const std::uint8_t* a, const std::uint8_t* b,
                                              std::size_t size, std::uint64_t* bytes) {
  if (((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b)) & 15) == 0) {
    return MarkBlocks<true>(a, b, size, bytes);
  }
  return MarkBlocks<false>(a, b, size, bytes);
}

}  // namespace tavorin
