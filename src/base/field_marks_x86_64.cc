// The field bytes marked in lanes of bytes: each lane is compared with the comma, the quote and LF
// at once, and the results are gathered into bits. Sixteen bytes a lane with SSE2, which every
// x86-64 processor has; 32 with AVX2 where the processor says it has it (the build targets plain
// x86-64, so those functions alone are compiled for it).
#include <immintrin.h>

#include "base/field_marks.h"

namespace tavorin {
namespace {

// The bits of the bytes of `lane` that equal `byte`, the first byte the lowest bit.
std::uint64_t BytesEqual(__m128i lane, __m128i byte) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lane, byte)));
}

std::uint64_t BytesEqualEither(__m128i lane, __m128i byte, __m128i other) {
  const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(lane, byte), _mm_cmpeq_epi8(lane, other));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(either));
}

// The marks of the 64 bytes at `p`, four lanes of sixteen.
void MarkBlock(const char* p, std::uint64_t& commas, std::uint64_t& stops) {
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i lf = _mm_set1_epi8('\n');
  const auto* const lanes = reinterpret_cast<const __m128i*>(p);
  const __m128i l0 = _mm_loadu_si128(lanes);
  const __m128i l1 = _mm_loadu_si128(lanes + 1);
  const __m128i l2 = _mm_loadu_si128(lanes + 2);
  const __m128i l3 = _mm_loadu_si128(lanes + 3);
  commas = BytesEqual(l0, comma) | BytesEqual(l1, comma) << 16 | BytesEqual(l2, comma) << 32 |
           BytesEqual(l3, comma) << 48;
  stops = BytesEqualEither(l0, quote, lf) | BytesEqualEither(l1, quote, lf) << 16 |
          BytesEqualEither(l2, quote, lf) << 32 | BytesEqualEither(l3, quote, lf) << 48;
}

void MarkInSixteenByteLanes(const char* bytes, std::size_t size, std::uint64_t* commas,
                            std::uint64_t* stops) {
  char tail[kMarkedBytes];
  for (std::size_t block = 0; block * kMarkedBytes < size; ++block) {
    MarkBlock(MarkedBlock(bytes, size, block * kMarkedBytes, tail), commas[block], stops[block]);
  }
}

// The same, two lanes of 32.
__attribute__((target("avx2"))) std::uint64_t WideBytesEqual(__m256i lane, __m256i byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lane, byte)));
}

__attribute__((target("avx2"))) std::uint64_t WideBytesEqualEither(__m256i lane, __m256i byte,
                                                                   __m256i other) {
  const __m256i either =
      _mm256_or_si256(_mm256_cmpeq_epi8(lane, byte), _mm256_cmpeq_epi8(lane, other));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(either));
}

__attribute__((target("avx2"))) void WideMarkBlock(const char* p, std::uint64_t& commas,
                                                   std::uint64_t& stops) {
  const __m256i comma = _mm256_set1_epi8(',');
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i lf = _mm256_set1_epi8('\n');
  const auto* const lanes = reinterpret_cast<const __m256i*>(p);
  const __m256i l0 = _mm256_loadu_si256(lanes);
  const __m256i l1 = _mm256_loadu_si256(lanes + 1);
  commas = WideBytesEqual(l0, comma) | WideBytesEqual(l1, comma) << 32;
  stops = WideBytesEqualEither(l0, quote, lf) | WideBytesEqualEither(l1, quote, lf) << 32;
}

__attribute__((target("avx2"))) void MarkInThirtyTwoByteLanes(const char* bytes, std::size_t size,
                                                              std::uint64_t* commas,
                                                              std::uint64_t* stops) {
  char tail[kMarkedBytes];
  for (std::size_t block = 0; block * kMarkedBytes < size; ++block) {
    WideMarkBlock(MarkedBlock(bytes, size, block * kMarkedBytes, tail), commas[block],
                  stops[block]);
  }
}

}  // namespace

std::vector<FieldMarker> FieldMarkers() {
  std::vector<FieldMarker> markers;
  if (__builtin_cpu_supports("avx2")) markers.push_back(&MarkInThirtyTwoByteLanes);
  markers.push_back(&MarkInSixteenByteLanes);
  markers.push_back(&MarkFieldBytesInWords);
  return markers;
}

void MarkFieldBytes(const char* bytes, std::size_t size, std::uint64_t* commas,
                    std::uint64_t* stops) {
  static const FieldMarker mark = FieldMarkers().front();
  mark(bytes, size, commas, stops);
}

}  // namespace tavorin
