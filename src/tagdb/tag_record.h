// The 1024-byte tag record of TAGNAME.DB (layout: docs/formats.md, "The tag record").
//
// A record is a byte array; its fields are read and written by offset and width through the
// accessors below, never by casting the buffer to a struct.
#ifndef TAVORIN_TAGDB_TAG_RECORD_H_
#define TAVORIN_TAGDB_TAG_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_words.h"
#include "base/little_endian.h"
#include "base/short_text.h"

namespace tavorin {

// kReserved is a run of bytes without meaning to the system, which a new record holds at zero.
enum class FieldKind : std::uint8_t { kInt32, kFloat32, kText, kReserved };

// A field of the record: its offset, its width in bytes (a text's width includes its NUL) and its
// kind.
struct Field {
  std::uint16_t offset;
  std::uint16_t width;
  FieldKind kind;
};

namespace field {

constexpr Field Int(std::uint16_t offset) { return {offset, 4, FieldKind::kInt32}; }
constexpr Field Real(std::uint16_t offset) { return {offset, 4, FieldKind::kFloat32}; }
constexpr Field Text(std::uint16_t offset, std::uint16_t width) {
  return {offset, width, FieldKind::kText};
}
constexpr Field Reserved(std::uint16_t offset, std::uint16_t width) {
  return {offset, width, FieldKind::kReserved};
}

inline constexpr Field kId = Int(0);
inline constexpr Field kType = Int(4);
inline constexpr Field kName = Text(8, 36);
inline constexpr Field kDescription = Text(44, 64);
inline constexpr Field kInitialDiscrete = Int(108);
inline constexpr Field kInitialInteger = Int(112);
inline constexpr Field kInitialReal = Real(116);
inline constexpr Field kInitialMessage = Text(120, 132);
inline constexpr Field kAccessMode = Int(252);
inline constexpr Field kOnMessage = Text(256, 16);
inline constexpr Field kOffMessage = Text(272, 16);
inline constexpr Field kMaxValue = Real(288);
inline constexpr Field kMinValue = Real(292);
inline constexpr Field kMaxIoValue = Real(296);
inline constexpr Field kMinIoValue = Real(300);
inline constexpr Field kSaveOnExit = Int(304);
inline constexpr Field kReserved308 = Int(308);
inline constexpr Field kWebPublish = Int(312);
inline constexpr Field kConversionMode = Int(320);
inline constexpr Field kDeviceName = Text(324, 36);
inline constexpr Field kRegisterName = Text(360, 36);
inline constexpr Field kNameAsItem = Int(396);
inline constexpr Field kLogMode = Int(400);
inline constexpr Field kLogDeadband = Real(404);
inline constexpr Field kChangeDeadband = Real(408);
inline constexpr Field kAlarmGroup = Text(412, 36);
inline constexpr Field kAlarmPriority = Int(448);
inline constexpr Field kAlarmMode = Int(452);
inline constexpr Field kDeviceKind = Int(456);
inline constexpr Field kDataType = Int(460);
inline constexpr Field kScanPeriod = Int(464);
inline constexpr Field kAlarmEnabled = Int(468);
inline constexpr Field kHighHighEnabled = Int(472);
inline constexpr Field kHighEnabled = Int(476);
inline constexpr Field kLowEnabled = Int(480);
inline constexpr Field kLowLowEnabled = Int(484);
inline constexpr Field kMajorDeviationEnabled = Int(488);
inline constexpr Field kMinorDeviationEnabled = Int(492);
inline constexpr Field kDeviationTargetEnabled = Int(496);
inline constexpr Field kReserved500 = Reserved(500, 36);
inline constexpr Field kHighHighLimit = Real(536);
inline constexpr Field kHighLimit = Real(540);
inline constexpr Field kLowLimit = Real(544);
inline constexpr Field kLowLowLimit = Real(548);
inline constexpr Field kMajorDeviationLimit = Real(552);
inline constexpr Field kMinorDeviationLimit = Real(556);
inline constexpr Field kDeviationTarget = Real(560);
inline constexpr Field kRateLimit = Real(564);
inline constexpr Field kRateUnit = Int(568);
inline constexpr Field kReserved572 = Reserved(572, 8);
inline constexpr Field kDisplayMode = Int(580);
inline constexpr Field kMinPercent = Real(584);
inline constexpr Field kMaxPercent = Real(588);
inline constexpr Field kReserved592 = Reserved(592, 4);
inline constexpr Field kReserved596 = Real(596);
// Bytes 600 to 887 are shared: curve names in history curves, the point list and the long
// register name in I/O tags.
constexpr Field CurveTag(int curve) {  // curve 1 to 8
  return Text(static_cast<std::uint16_t>(600 + (curve - 1) * 36), 36);
}
inline constexpr Field kPiecewiseText = Text(600, 144);
inline constexpr Field kLongRegisterName = Text(744, 144);
inline constexpr Field kReserved888 = Reserved(888, 12);
inline constexpr Field kStartPriority = Int(900);
inline constexpr Field kEndPriority = Int(904);
inline constexpr Field kReserved908 = Reserved(908, 16);
inline constexpr Field kReserved924 = Int(924);
inline constexpr Field kReserved932 = Reserved(932, 28);
inline constexpr Field kAlarmExtension1 = Text(976, 20);
inline constexpr Field kAlarmExtension2 = Text(996, 28);

}  // namespace field

class TagRecord {
 public:
  static constexpr std::size_t kSize = 1024;

  std::int32_t Int(Field f) const;
  void SetInt(Field f, std::int32_t value);
  float Real(Field f) const;
  void SetReal(Field f, float value);
  // The text up to its NUL, or the whole field when it holds no NUL.
  std::string_view Text(Field f) const;
  // Writes the text and its NUL; the bytes behind the NUL keep what they held. A text longer than
  // the field's width less one byte is cut there, never inside a double-byte character; the
  // result says whether it was cut.
  [[gnu::always_inline]] bool SetText(Field f, std::string_view text);
  // Sets every byte of the field to zero.
  void Zero(Field f) { std::memset(bytes_.data() + f.offset, 0, f.width); }

  // Sets every byte to zero.
  void Clear() { bytes_.fill(0); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  // SetText for a text that does not fit: cut.
  void SetCutText(Field f, std::string_view text);

  // Aligned to 16 bytes, so that two records are compared 16 bytes a step straight from memory.
  alignas(16) std::array<std::uint8_t, kSize> bytes_{};
};

// The accessors are inline: the export and the import call them for every column of every row.
inline std::int32_t TagRecord::Int(Field f) const { return DecodeInt32(bytes_.data() + f.offset); }

inline void TagRecord::SetInt(Field f, std::int32_t value) {
  EncodeInt32(bytes_.data() + f.offset, value);
}

inline float TagRecord::Real(Field f) const { return DecodeFloat32(bytes_.data() + f.offset); }

inline void TagRecord::SetReal(Field f, float value) {
  EncodeFloat32(bytes_.data() + f.offset, value);
}

// Inline, as the texts of a row are short: a few loads and stores in place of a call to memcpy.
inline bool TagRecord::SetText(Field f, std::string_view text) {
  if (text.size() >= f.width) {
    SetCutText(f, text);
    return false;
  }
  std::uint8_t* const out = bytes_.data() + f.offset;
  CopyText(out, text.data(), text.size());
  out[text.size()] = 0;
  return true;
}

inline std::string_view TagRecord::Text(Field f) const {
  const auto* begin = reinterpret_cast<const char*>(bytes_.data() + f.offset);
  const void* nul = std::memchr(begin, '\0', f.width);
  const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - begin : f.width;
  return {begin, length};
}

// Gives every field with a default its default value (texts empty: their first byte NUL). Other
// bytes, including the tails of texts behind their first byte, keep what they held.
void ResetTagRecord(TagRecord& record);

// The name of `record`, as record.Text(field::kName) gives it, without a call: its first NUL
// found eight bytes at a time. The readings take the name of every row.
inline std::string_view RecordName(const TagRecord& record) {
  constexpr Field f = field::kName;
  static_assert(f.width >= 8);
  const char* const p = reinterpret_cast<const char*>(record.data()) + f.offset;
  for (std::size_t at = 0; at + 8 <= f.width; at += 8) {
    if (const std::uint64_t zeros = ZeroBytes(LoadWord(p + at))) {
      return {p, at + static_cast<std::size_t>(FirstMarkedByte(zeros))};
    }
  }
  // The field's last bytes, in the word that ends with it.
  constexpr std::size_t kLast = f.width - 8u;
  if (const std::uint64_t zeros = ZeroBytes(LoadWord(p + kLast))) {
    return {p, kLast + static_cast<std::size_t>(FirstMarkedByte(zeros))};
  }
  return {p, f.width};
}

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_TAG_RECORD_H_
