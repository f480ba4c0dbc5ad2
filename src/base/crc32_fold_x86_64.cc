// Folding the CRC-32 with carry-less multiplication (PCLMULQDQ) on x86-64: four 128-bit lanes
// are folded forward 64 bytes at a time, then into one lane, which the last whole blocks are
// folded into, and Barrett reduction takes the lane to the 32-bit register. The constants are
// powers of x modulo the polynomial, bits reflected. The build targets plain x86-64, so the
// folding functions alone are compiled for PCLMULQDQ, and only called when the processor says it
// has it. The one body is made twice: with AVX's three-operand forms, which neither copy a lane
// before each multiplication nor load a block apart from the XOR that takes it, where the
// processor has AVX, and with SSE2's forms elsewhere.
#include <immintrin.h>

#include "base/crc32.h"

namespace tavorin {
namespace {

// x^(4*128+32) and x^(4*128-32) mod P: the fold of a lane over 64 bytes.
constexpr long long kFold4Low = 0x154442bd4LL;
constexpr long long kFold4High = 0x1c6e41596LL;
// x^(128+32) and x^(128-32) mod P: the fold of a lane over 16 bytes.
constexpr long long kFold1Low = 0x1751997d0LL;
constexpr long long kFold1High = 0x0ccaa009eLL;
// x^64 mod P: 96 bits to 64.
constexpr long long kFold64 = 0x163cd6124LL;
// The polynomial P and floor(x^64 / P), for the Barrett reduction.
constexpr long long kPolynomial = 0x1db710641LL;
constexpr long long kBarrett = 0x1f7011641LL;

#define TAVORIN_FOLD_INLINE [[gnu::always_inline]] inline __attribute__((target("pclmul,sse2")))

TAVORIN_FOLD_INLINE __m128i FoldLane(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

TAVORIN_FOLD_INLINE __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Inlined into each of the two below, and compiled there for its processor.
TAVORIN_FOLD_INLINE std::size_t Fold(std::uint32_t& state, const std::uint8_t* data,
                                     std::size_t size) {
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + (size & ~static_cast<std::size_t>(15));
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  __m128i k = _mm_set_epi64x(kFold4High, kFold4Low);
  for (std::size_t blocks = static_cast<std::size_t>(end - p) / 64; blocks > 0; --blocks, p += 64) {
    x1 = FoldLane(x1, k, Load(p));
    x2 = FoldLane(x2, k, Load(p + 16));
    x3 = FoldLane(x3, k, Load(p + 32));
    x4 = FoldLane(x4, k, Load(p + 48));
  }
  k = _mm_set_epi64x(kFold1High, kFold1Low);
  x1 = FoldLane(x1, k, x2);
  x1 = FoldLane(x1, k, x3);
  x1 = FoldLane(x1, k, x4);
  for (; p != end; p += 16) x1 = FoldLane(x1, k, Load(p));

  // 128 bits to 96, then to 64.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32),
                                                               _mm_set_epi64x(0, kFold64), 0x00));
  // Barrett reduction to 32 bits.
  const __m128i pu = _mm_set_epi64x(kBarrett, kPolynomial);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), pu, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), pu, 0x00);
  x = _mm_xor_si128(x, t);
  state = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
  return static_cast<std::size_t>(p - data);
}

#undef TAVORIN_FOLD_INLINE

__attribute__((target("pclmul,sse2"))) std::size_t FoldSse2(std::uint32_t& state,
                                                            const std::uint8_t* data,
                                                            std::size_t size) {
  return Fold(state, data, size);
}

__attribute__((target("pclmul,avx"))) std::size_t FoldAvx(std::uint32_t& state,
                                                          const std::uint8_t* data,
                                                          std::size_t size) {
  return Fold(state, data, size);
}

enum class Folding { kNone, kSse2, kAvx };

Folding FoldingOfThisProcessor() {
  static const Folding folding = !__builtin_cpu_supports("pclmul") ? Folding::kNone
                                 : __builtin_cpu_supports("avx")   ? Folding::kAvx
                                                                   : Folding::kSse2;
  return folding;
}

}  // namespace

std::size_t FoldCrc32(std::uint32_t& state, const std::uint8_t* data, std::size_t size) {
  if (size < 64) return 0;
  switch (FoldingOfThisProcessor()) {
    case Folding::kAvx:
      return FoldAvx(state, data, size);
    case Folding::kSse2:
      return FoldSse2(state, data, size);
    case Folding::kNone:
      break;
  }
  return 0;
}

std::size_t FoldCrc32WithoutAvx(std::uint32_t& state, const std::uint8_t* data, std::size_t size) {
  if (size < 64 || FoldingOfThisProcessor() == Folding::kNone) return 0;
  return FoldSse2(state, data, size);
}

}  // namespace tavorin
