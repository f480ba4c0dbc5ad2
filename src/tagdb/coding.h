// Fixed-width little-endian fields, least-significant byte first, read and written by offset.
#ifndef TAVORIN_TAGDB_CODING_H_
#define TAVORIN_TAGDB_CODING_H_

#include <bit>
#include <cstdint>

namespace tavorin {

// Converts between little-endian bytes and 32-bit integers or floats, one byte at a time, so that
// neither the host's byte order nor the pointer's alignment matters. The signed and float forms go
// through the unsigned pair and keep the bit pattern. Callers must provide four bytes at the
// pointer.
inline std::uint32_t DecodeFixed32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void EncodeFixed32(std::uint8_t* p, std::uint32_t value) {
  // Each cast keeps the low eight bits: 0x12345678 is stored as 78 56 34 12.
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

inline std::int32_t DecodeInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(DecodeFixed32(p));
}
inline void EncodeInt32(std::uint8_t* p, std::int32_t value) {
  EncodeFixed32(p, static_cast<std::uint32_t>(value));
}
inline float DecodeFloat32(const std::uint8_t* p) { return std::bit_cast<float>(DecodeFixed32(p)); }
inline void EncodeFloat32(std::uint8_t* p, float value) {
  EncodeFixed32(p, std::bit_cast<std::uint32_t>(value));
}

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_CODING_H_
