#include "tagdb/value_codes.h"

#include <array>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/short_text.h"

namespace tavorin {
namespace {

// The position is the TagType value, so the order must follow the enum.
constexpr std::string_view kTagTypeTexts[kUserTagTypes] = {
    "内存离散"_gbk, "内存整数"_gbk, "内存实数"_gbk, "内存信息"_gbk, "I/O离散"_gbk,
    "I/O整数"_gbk,  "I/O实数"_gbk,  "I/O信息"_gbk,  "报警窗口"_gbk, "历史曲线"_gbk,
};

constexpr CodeText kAccessModeCodes[] = {{0, "读写"_gbk}, {1, "只读"_gbk}};
constexpr CodeText kLogModeCodes[] = {{0, "不记录"_gbk}, {1, "按灵敏度记录"_gbk}};
constexpr CodeText kAlarmModeCodes[] = {{0, "开报警"_gbk}, {1, "关报警"_gbk}};
constexpr CodeText kRateUnitCodes[] = {{0, "时"_gbk}, {1, "分"_gbk}};
constexpr CodeText kDisplayModeCodes[] = {{0, "最大值/最小值"_gbk}};
constexpr CodeText kDataTypeKind7Codes[] = {
    {0, "BOOLEAN"}, {1, "BYTE"}, {2, "CHAR"},  {3, "WORD"},   {4, "SHORT"},
    {5, "DWORD"},   {6, "LONG"}, {7, "FLOAT"}, {8, "DOUBLE"}, {9, "STRING"},
};
// The same number differs between the two sets: 2 is "BYTE" here and "CHAR" for kind 7. A stored
// code can be read only together with its device kind.
constexpr CodeText kDataTypeOtherCodes[] = {
    {1, "BIT"},  {2, "BYTE"},  {4, "INT"},      {8, "UINT"},
    {16, "BCD"}, {32, "LONG"}, {64, "LONGBCD"}, {128, "FLOAT"},
};

constexpr std::string_view kConversionModeTexts[] = {
    "线性转换"_gbk, "开方转换"_gbk, "直接累计"_gbk, "差值累计"_gbk, "分段线性:"_gbk,
};

}  // namespace

// The index is not checked: `type` must be one of the ten enumerators.
std::string_view TagTypeText(TagType type) { return kTagTypeTexts[static_cast<int>(type)]; }

namespace {

// The bytes of a text of seven or eight bytes as one number, the first byte the lowest: the texts
// of the tag types ("内存离散", "I/O离散") are told apart by one comparison each.
constexpr std::uint64_t TypeTextWord(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = text.size(); i-- > 0;)
    word = word << 8 | static_cast<unsigned char>(text[i]);
  return word;
}

struct TypeWord {
  std::uint64_t word;
  std::size_t size;
};

constexpr std::array<TypeWord, kUserTagTypes> MakeTypeWords() {
  std::array<TypeWord, kUserTagTypes> words{};
  for (int i = 0; i < kUserTagTypes; ++i) {
    words[i] = {TypeTextWord(kTagTypeTexts[i]), kTagTypeTexts[i].size()};
  }
  return words;
}

constexpr std::array<TypeWord, kUserTagTypes> kTypeWords = MakeTypeWords();
static_assert([] {
  for (const std::string_view text : kTagTypeTexts) {
    if (text.size() != 7 && text.size() != 8) return false;
  }
  return true;
}());

// A word's slot among 16: the upper four bits of its product with an odd multiplier, the first
// (counting up from the golden ratio's) that gives every type a slot of its own. A text is then
// its slot's type or none.
constexpr int kSlotShift = 60;

constexpr std::uint64_t FindSlotMultiplier() {
  for (std::uint64_t m = 0x9E3779B97F4A7C15u;; m += 2) {
    std::uint32_t taken = 0;
    bool apart = true;
    for (const TypeWord& w : kTypeWords) {
      const std::uint32_t bit = 1u << ((w.word * m) >> kSlotShift);
      apart = apart && (taken & bit) == 0;
      taken |= bit;
    }
    if (apart) return m;
  }
}

constexpr std::uint64_t kSlotMultiplier = FindSlotMultiplier();

constexpr std::array<std::int8_t, 16> MakeTypeOfSlot() {
  std::array<std::int8_t, 16> types{};
  types.fill(-1);
  for (int i = 0; i < kUserTagTypes; ++i) {
    types[(kTypeWords[i].word * kSlotMultiplier) >> kSlotShift] = static_cast<std::int8_t>(i);
  }
  return types;
}

constexpr std::array<std::int8_t, 16> kTypeOfSlot = MakeTypeOfSlot();

// Four bytes as a little-endian number, which the compiler reads by one load.
std::uint32_t LoadHalf(const char* p) {
  return DecodeFixed32(reinterpret_cast<const std::uint8_t*>(p));
}

}  // namespace

std::optional<TagType> TagTypeFromText(std::string_view text) {
  const std::size_t n = text.size();
  if (n != 7 && n != 8) return std::nullopt;
  // Bytes 0 to 3 and n - 4 to n - 1, which overlap by one byte for seven: the same byte at the
  // same place either way.
  const char* const p = text.data();
  const std::uint64_t word = LoadHalf(p) | static_cast<std::uint64_t>(LoadHalf(p + n - 4))
                                               << (8 * (n - 4));
  const int type = kTypeOfSlot[(word * kSlotMultiplier) >> kSlotShift];
  if (type < 0 || kTypeWords[type].word != word || kTypeWords[type].size != n) return std::nullopt;
  return static_cast<TagType>(type);
}

std::string_view Enumeration::TextOf(std::int32_t code) const {
  for (const CodeText& entry : codes) {
    if (entry.code == code) return entry.text;
  }
  // Unlisted codes do not survive a round trip: log mode 5 gives "定时记录", which CodeOf turns into
  // 2.
  return other_text;
}

std::int32_t Enumeration::CodeOf(std::string_view text) const {
  for (const CodeText& entry : codes) {
    if (entry.text == text) return entry.code;
  }
  return other_code;
}

namespace enumeration {

const Enumeration kAccessMode{kAccessModeCodes, 2, "只写"_gbk};
const Enumeration kLogMode{kLogModeCodes, 2, "定时记录"_gbk};
const Enumeration kAlarmMode{kAlarmModeCodes, 2, "无报警"_gbk};
const Enumeration kRateUnit{kRateUnitCodes, 2, "秒"_gbk};
const Enumeration kDisplayMode{kDisplayModeCodes, 1, "平均值"_gbk};
// "BOOLEAN" is both a listed text and the fallback, so an unknown text and "BOOLEAN" itself both
// give 0.
const Enumeration kDataTypeKind7{kDataTypeKind7Codes, 0, "BOOLEAN"};
const Enumeration kDataTypeOther{kDataTypeOtherCodes, 256, "STRING"};

const Enumeration& DataTypeFor(std::int32_t device_kind) {
  return device_kind == kLongRegisterDeviceKind ? kDataTypeKind7 : kDataTypeOther;
}

}  // namespace enumeration

std::string_view ConversionModeText(std::int32_t code) {
  // Codes below 1 or above 4 read as linear conversion, which also keeps the index inside the
  // array.
  return code >= 1 && code <= kPiecewiseLinear ? kConversionModeTexts[code]
                                               : kConversionModeTexts[0];
}

std::string_view PiecewisePrefix() { return kConversionModeTexts[kPiecewiseLinear]; }

}  // namespace tavorin
