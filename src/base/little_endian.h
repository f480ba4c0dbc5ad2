// Fixed-width little-endian fields, least-significant byte first: by offset (the records of
// TAGNAME.DB and DEVICE.DRV) or one after another over a bounded run of bytes (the records of the
// zip container).
#ifndef TAVORIN_BASE_LITTLE_ENDIAN_H_
#define TAVORIN_BASE_LITTLE_ENDIAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace tavorin {

inline std::uint16_t DecodeFixed16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void EncodeFixed16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint32_t DecodeFixed32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void EncodeFixed32(std::uint8_t* p, std::uint32_t value) {
  EncodeFixed16(p, static_cast<std::uint16_t>(value));
  EncodeFixed16(p + 2, static_cast<std::uint16_t>(value >> 16));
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

// Decodes fields one after another from `bytes`, or encodes them into it, as Code(field) is
// called for each in turn. A field past the end throws std::out_of_range: a record's fields are
// one list, and a list longer than its record is a fault of the program.
template <typename Byte>
class LittleEndianCursor {
 public:
  explicit LittleEndianCursor(std::span<Byte> bytes) : bytes_(bytes) {}

  void Code(std::uint16_t& field) {
    if constexpr (kDecodes) {
      field = DecodeFixed16(Take(2));
    } else {
      EncodeFixed16(Take(2), field);
    }
  }
  void Code(std::uint32_t& field) {
    if constexpr (kDecodes) {
      field = DecodeFixed32(Take(4));
    } else {
      EncodeFixed32(Take(4), field);
    }
  }

  // The bytes coded so far.
  std::size_t position() const { return position_; }

 private:
  static constexpr bool kDecodes = std::is_const_v<Byte>;

  Byte* Take(std::size_t width) {
    if (bytes_.size() - position_ < width) throw std::out_of_range("little-endian field");
    Byte* p = bytes_.data() + position_;
    position_ += width;
    return p;
  }

  std::span<Byte> bytes_;
  std::size_t position_ = 0;
};

using LittleEndianDecoder = LittleEndianCursor<const std::uint8_t>;
using LittleEndianEncoder = LittleEndianCursor<std::uint8_t>;

}  // namespace tavorin

#endif  // TAVORIN_BASE_LITTLE_ENDIAN_H_
