// The record layouts of the zip container shared by its reader and writer (docs/formats.md).
#ifndef TAVORIN_WORKBOOK_ZIP_FORMAT_H_
#define TAVORIN_WORKBOOK_ZIP_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace tavorin::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kMaxCommentSize = 0xFFFF;
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;
inline constexpr std::uint16_t kVersionNeeded = 20;  // 2.0: deflate
inline constexpr std::uint16_t kEncryptedFlag = 1;
// Every entry is dated 1980-01-01 00:00, so that the same database gives the same file.
inline constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
inline constexpr std::uint16_t kDosTime = 0;

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, static_cast<std::uint16_t>(v));
  Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace tavorin::zip

#endif  // TAVORIN_WORKBOOK_ZIP_FORMAT_H_
