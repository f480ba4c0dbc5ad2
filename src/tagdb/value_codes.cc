#include "tagdb/value_codes.h"

#include "base/gbk.h"
#include "base/short_text.h"

namespace tavorin {
namespace {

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
constexpr CodeText kDataTypeOtherCodes[] = {
    {1, "BIT"},  {2, "BYTE"},  {4, "INT"},      {8, "UINT"},
    {16, "BCD"}, {32, "LONG"}, {64, "LONGBCD"}, {128, "FLOAT"},
};

constexpr std::string_view kConversionModeTexts[] = {
    "线性转换"_gbk, "开方转换"_gbk, "直接累计"_gbk, "差值累计"_gbk, "分段线性:"_gbk,
};

}  // namespace

std::string_view TagTypeText(TagType type) { return kTagTypeTexts[static_cast<int>(type)]; }

std::optional<TagType> TagTypeFromText(std::string_view text) {
  for (int i = 0; i < kUserTagTypes; ++i) {
    if (SameText(kTagTypeTexts[i], text)) return static_cast<TagType>(i);
  }
  return std::nullopt;
}

std::string_view Enumeration::TextOf(std::int32_t code) const {
  for (const CodeText& entry : codes) {
    if (entry.code == code) return entry.text;
  }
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
const Enumeration kDataTypeKind7{kDataTypeKind7Codes, 0, "BOOLEAN"};
const Enumeration kDataTypeOther{kDataTypeOtherCodes, 256, "STRING"};

const Enumeration& DataTypeFor(std::int32_t device_kind) {
  return device_kind == kLongRegisterDeviceKind ? kDataTypeKind7 : kDataTypeOther;
}

}  // namespace enumeration

std::string_view ConversionModeText(std::int32_t code) {
  return code >= 1 && code <= kPiecewiseLinear ? kConversionModeTexts[code]
                                               : kConversionModeTexts[0];
}

std::string_view PiecewisePrefix() { return kConversionModeTexts[kPiecewiseLinear]; }

}  // namespace tavorin
