// The bytes of a CSV text at which its fields and rows may end or begin, as bits: the comma, and
// the quote and LF. The CSV reader marks its buffer once and cuts the rows by the bits, so that
// its own work goes by the commas and stops rather than by the bytes. CR is not marked: it ends a
// row only just before LF, and is an ordinary byte everywhere else.
#ifndef TAVORIN_BASE_FIELD_MARKS_H_
#define TAVORIN_BASE_FIELD_MARKS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavorin {

// The bytes of one word of marks.
inline constexpr std::size_t kMarkedBytes = 64;

// Marks the `size` bytes at `bytes`: byte i is bit i % 64 of commas[i / 64] when it is a comma,
// and of stops[i / 64] when it is a quote or LF. Each array takes (size + 63) / 64 words, the
// bits of the last one behind `size` clear; no byte behind `size` is read.
void MarkFieldBytes(const char* bytes, std::size_t size, std::uint64_t* commas,
                    std::uint64_t* stops);

// The same, a word of eight bytes at a time: what MarkFieldBytes does where the processor has no
// lanes of bytes.
void MarkFieldBytesInWords(const char* bytes, std::size_t size, std::uint64_t* commas,
                           std::uint64_t* stops);

// For the ways of marking, which go by blocks of kMarkedBytes: the block at `at`, or, when fewer
// bytes are left, a copy of them in `tail` filled up with NUL, which is no mark.
inline const char* MarkedBlock(const char* bytes, std::size_t size, std::size_t at,
                               char (&tail)[kMarkedBytes]) {
  if (size - at >= kMarkedBytes) return bytes + at;
  std::memset(tail, 0, sizeof tail);
  std::memcpy(tail, bytes + at, size - at);
  return tail;
}

// Every way of marking that this processor has, the fastest first (the one MarkFieldBytes takes),
// MarkFieldBytesInWords last: for the tests, which compare them. Each build has its own
// (field_marks_*.cc).
using FieldMarker = void (*)(const char* bytes, std::size_t size, std::uint64_t* commas,
                             std::uint64_t* stops);
std::vector<FieldMarker> FieldMarkers();

}  // namespace tavorin

#endif  // TAVORIN_BASE_FIELD_MARKS_H_
