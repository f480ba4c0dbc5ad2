// The value codes stored in tag records and the CSV texts that stand for them.
#ifndef TAVORIN_TAGDB_VALUE_CODES_H_
#define TAVORIN_TAGDB_VALUE_CODES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavorin {

enum class TagType : std::int32_t {
  kMemoryDiscrete = 0,
  kMemoryInteger = 1,
  kMemoryReal = 2,
  kMemoryMessage = 3,
  kIoDiscrete = 4,
  kIoInteger = 5,
  kIoReal = 6,
  kIoMessage = 7,
  kAlarmWindow = 8,
  kHistoryCurve = 9,
};

inline constexpr int kUserTagTypes = 10;

// The type column text of a user tag type ("内存离散" ...).
std::string_view TagTypeText(TagType type);
// The user tag type whose text is exactly `text`.
std::optional<TagType> TagTypeFromText(std::string_view text);

struct CodeText {
  std::int32_t code;
  std::string_view text;
};

// A value enumeration as the CSV carries it. The export writes the text of a listed code and
// `other_text` for any other code; the import gives the code of the first listed text that equals
// the column and `other_code` for any other text.
struct Enumeration {
  std::span<const CodeText> codes;
  std::int32_t other_code;
  std::string_view other_text;

  std::string_view TextOf(std::int32_t code) const;
  std::int32_t CodeOf(std::string_view text) const;
};

// The device kind whose tags use the first DataType set and the long register name.
inline constexpr std::int32_t kLongRegisterDeviceKind = 7;

namespace enumeration {

extern const Enumeration kAccessMode;     // 读写 只读 / 只写
extern const Enumeration kLogMode;        // 不记录 按灵敏度记录 / 定时记录
extern const Enumeration kAlarmMode;      // 开报警 关报警 / 无报警
extern const Enumeration kRateUnit;       // 时 分 / 秒
extern const Enumeration kDisplayMode;    // 最大值/最小值 / 平均值
extern const Enumeration kDataTypeKind7;  // BOOLEAN ... STRING / BOOLEAN
extern const Enumeration kDataTypeOther;  // BIT ... FLOAT / STRING (256)

// The DataType set that a device kind selects.
const Enumeration& DataTypeFor(std::int32_t device_kind);

}  // namespace enumeration

// ConversionMode: 0 线性转换, 1 开方转换, 2 直接累计, 3 差值累计, 4 分段线性 (whose CSV text
// carries the point list behind "分段线性:").
inline constexpr std::int32_t kPiecewiseLinear = 4;
std::string_view ConversionModeText(std::int32_t code);  // "分段线性:" for code 4
std::string_view PiecewisePrefix();                      // "分段线性:", with an ASCII colon

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_VALUE_CODES_H_
