// The column tables of every tag type (docs/formats.md, "TAGNAME.CSV"), as constants that the
// compiler sees: the import fills a row of each layout by code made for its columns, one after
// another. Everything else takes them through LayoutOf (column_layout.h).
#ifndef TAVORIN_LAYOUT_COLUMN_TABLES_H_
#define TAVORIN_LAYOUT_COLUMN_TABLES_H_

#include "base/gbk.h"
#include "layout/column_layout.h"

namespace tavorin::column_tables {

using C = Conversion;
namespace f = field;
namespace e = enumeration;

// Keeps the address of `values`, not a copy, so the enumeration needs static storage to be usable
// in these constants. The filling dereferences that pointer for every kEnumeration column, and the
// word sets are looked up by the address: two columns share one set only if they name the same
// Enumeration object.
constexpr Column Enum(std::string_view header, Field field, const Enumeration& values) {
  return {header, C::kEnumeration, field, &values};
}

// The columns that several layouts share.
namespace col {
// A kText cell that does not fit its field is cut to width - 1 bytes, leaving room for the NUL,
// and the column's header is added to the result's `cut`.
inline constexpr Column kName{"变量名称"_gbk, C::kText, f::kName};
// The column holds its place in the row, but the filling skips it: the type must be known before a
// layout can be chosen.
inline constexpr Column kType{"变量类型"_gbk, C::kTypeText, f::kType};
inline constexpr Column kDescription{"变量描述"_gbk, C::kText, f::kDescription};
inline constexpr Column kAlarmGroup{"报警组名"_gbk, C::kText, f::kAlarmGroup};
inline constexpr Column kAccessMode = Enum("读写属性"_gbk, f::kAccessMode, e::kAccessMode);
// Takes the words "1" and "0", not the yes and no words: "1" stores 1, anything else 0. A text
// other than these two is reported unless it is empty.
inline constexpr Column kInitialDiscrete{"初始值"_gbk, C::kOneZero, f::kInitialDiscrete};
// One cell fills two fields, kInitialInteger and kInitialReal, though only the first is named
// here. With "2.5" the integer reading stops at the point, so the cell is reported in an integer
// type but not in a real one.
inline constexpr Column kInitialNumber{"初始值"_gbk, C::kInitialNumber, f::kInitialInteger};
inline constexpr Column kInitialMessage{"初始值"_gbk, C::kText, f::kInitialMessage};
inline constexpr Column kOnMessage{"变量值为真时信息"_gbk, C::kText, f::kOnMessage};
inline constexpr Column kOffMessage{"变量值为假时信息"_gbk, C::kText, f::kOffMessage};
inline constexpr Column kMinValue{"最小值"_gbk, C::kNumber, f::kMinValue};
inline constexpr Column kMaxValue{"最大值"_gbk, C::kNumber, f::kMaxValue};
inline constexpr Column kChangeDeadband{"数据变化灵敏度"_gbk, C::kNumber, f::kChangeDeadband};
// Filling this column also stores kDeviceKind when the device is found. It must stand before the
// register name and data type columns in a layout, because columns are filled in order and those
// two depend on what the record already holds.
inline constexpr Column kDeviceName{"设备对象名"_gbk, C::kDeviceName, f::kDeviceName};
inline constexpr Column kRegisterName{"寄存器名"_gbk, C::kRegisterName, f::kRegisterName};
// Carries no enumeration, since the list is picked for each record by its kDeviceKind.
inline constexpr Column kDataType{"数据类型"_gbk, C::kDataType, f::kDataType};
inline constexpr Column kScanPeriod{"采集频率"_gbk, C::kInteger, f::kScanPeriod};
inline constexpr Column kLogMode = Enum("记录数据方式"_gbk, f::kLogMode, e::kLogMode);
inline constexpr Column kLogDeadband{"记录数据灵敏度"_gbk, C::kNumber, f::kLogDeadband};
// On import kYesIfOne is filled just as kYesNo is: the yes word stores 1 and any other text 0.
inline constexpr Column kAlarmEnabled{"是否报警"_gbk, C::kYesIfOne, f::kAlarmEnabled};
inline constexpr Column kAlarmPriority{"报警优先级"_gbk, C::kInteger, f::kAlarmPriority};
inline constexpr Column kAlarmMode = Enum("警报方式"_gbk, f::kAlarmMode, e::kAlarmMode);
// In layouts with has_limit_flags, a nonzero value here also sets the flag paired with this field
// in kLimitFlags. "0.0000" stores 0 and leaves the flag as it was. The other limits up to
// kDeviationTarget work the same way.
inline constexpr Column kLowLowLimit{"低低报警限"_gbk, C::kNumber, f::kLowLowLimit};
inline constexpr Column kLowLimit{"低报警限"_gbk, C::kNumber, f::kLowLimit};
inline constexpr Column kHighLimit{"高报警限"_gbk, C::kNumber, f::kHighLimit};
inline constexpr Column kHighHighLimit{"高高报警限"_gbk, C::kNumber, f::kHighHighLimit};
inline constexpr Column kMinorDeviationLimit{"小偏差报警限"_gbk, C::kNumber,
                                             f::kMinorDeviationLimit};
inline constexpr Column kMajorDeviationLimit{"大偏差报警限"_gbk, C::kNumber,
                                             f::kMajorDeviationLimit};
inline constexpr Column kDeviationTarget{"目标值"_gbk, C::kNumber, f::kDeviationTarget};
// Has no entry in kLimitFlags, so a nonzero rate sets no flag. For the import kFixed reads the
// same as kNumber.
inline constexpr Column kRateLimit{"变化率报警限"_gbk, C::kFixed, f::kRateLimit};
inline constexpr Column kRateUnit = Enum("变化率单位"_gbk, f::kRateUnit, e::kRateUnit);
inline constexpr Column kWebPublish{"是否WEB发布"_gbk, C::kYesNo, f::kWebPublish};
inline constexpr Column kSaveOnExit{"退出时是否保存"_gbk, C::kYesNo, f::kSaveOnExit};
inline constexpr Column kNameAsItem{"变量名作为项目名"_gbk, C::kYesNo, f::kNameAsItem};
inline constexpr Column kAlarmExtension1{"报警扩展域1"_gbk, C::kText, f::kAlarmExtension1};
inline constexpr Column kAlarmExtension2{"报警扩展域2"_gbk, C::kText, f::kAlarmExtension2};
}  // namespace col

using namespace col;

// The order is the order of the cells: cell i of a row goes to column i, and headers are not
// consulted in the filling. Moving an entry therefore sends cells to the wrong fields.
inline constexpr Column kMemoryDiscrete[] = {
    kName,      kType,       kDescription, kAlarmGroup,      kInitialDiscrete,
    kOnMessage, kOffMessage, kLogMode,     kAlarmEnabled,    kAlarmPriority,
    kAlarmMode, kWebPublish, kSaveOnExit,  kAlarmExtension1, kAlarmExtension2,
};

// Serves both the integer and the real memory type. Their layouts differ only in real_numbers, so
// FirstWithColumns(2) gives 1 and one filling function is made for both.
inline constexpr Column kMemoryNumber[] = {
    kName,
    kType,
    kDescription,
    kAlarmGroup,
    kInitialNumber,
    kMinValue,
    kMaxValue,
    kChangeDeadband,
    kLogMode,
    kLogDeadband,
    kAlarmEnabled,
    kAlarmPriority,
    kLowLowLimit,
    kLowLimit,
    kHighLimit,
    kHighHighLimit,
    kMinorDeviationLimit,
    kMajorDeviationLimit,
    kDeviationTarget,
    kRateLimit,
    kRateUnit,
    kWebPublish,
    kSaveOnExit,
    kAlarmExtension1,
    kAlarmExtension2,
};

inline constexpr Column kMemoryMessage[] = {
    kName, kType, kDescription, kAlarmGroup, kInitialMessage, kWebPublish, kSaveOnExit,
};

// The logging column is written out here because its header differs from that of kLogMode. Field
// and enumeration are the same, so the stored codes are too.
inline constexpr Column kIoDiscrete[] = {
    kName,
    kType,
    kDescription,
    kAccessMode,
    kAlarmGroup,
    kInitialDiscrete,
    kOnMessage,
    kOffMessage,
    kDeviceName,
    kRegisterName,
    kDataType,
    kScanPeriod,
    Enum("是否记录"_gbk, f::kLogMode, e::kLogMode),
    kAlarmEnabled,
    kAlarmPriority,
    kAlarmMode,
    kWebPublish,
    kSaveOnExit,
    kNameAsItem,
    kAlarmExtension1,
    kAlarmExtension2,
};

// The longest layout, with 34 columns; ChoiceTables has room for 40 and stops the build beyond
// that. A conversion mode cell that starts with the piecewise prefix stores kPiecewiseLinear and
// puts the rest of its text in kPiecewiseText.
inline constexpr Column kIoNumber[] = {
    kName,
    kType,
    kDescription,
    kAccessMode,
    kAlarmGroup,
    kInitialNumber,
    kMinValue,
    kMaxValue,
    {"最小IO值"_gbk, C::kNumber, f::kMinIoValue},
    {"最大IO值"_gbk, C::kNumber, f::kMaxIoValue},
    kChangeDeadband,
    {"数据转换方式"_gbk, C::kConversionMode, f::kConversionMode},
    kDeviceName,
    kRegisterName,
    kDataType,
    kScanPeriod,
    kLogMode,
    kLogDeadband,
    kAlarmEnabled,
    kAlarmPriority,
    kLowLowLimit,
    kLowLimit,
    kHighLimit,
    kHighHighLimit,
    kMinorDeviationLimit,
    kMajorDeviationLimit,
    kDeviationTarget,
    kRateLimit,
    kRateUnit,
    kWebPublish,
    kSaveOnExit,
    kNameAsItem,
    kAlarmExtension1,
    kAlarmExtension2,
};

// Unlike the other I/O layouts, this one ends at kNameAsItem, without the alarm extension columns.
inline constexpr Column kIoMessage[] = {
    kName,         kType,     kDescription, kAccessMode, kAlarmGroup, kInitialMessage, kDeviceName,
    kRegisterName, kDataType, kScanPeriod,  kWebPublish, kSaveOnExit, kNameAsItem,
};

inline constexpr Column kAlarmWindow[] = {
    kName,
    kType,
    kDescription,
    kAlarmGroup,
    {"起始优先级"_gbk, C::kInteger, f::kStartPriority},
    {"终止优先级"_gbk, C::kInteger, f::kEndPriority},
};

// Each curve cell is stored as plain text in its own field, CurveTag(1) to CurveTag(8); the
// filling does not check that a tag of that name exists.
inline constexpr Column kHistoryCurve[] = {
    kName,
    kType,
    kDescription,
    kAlarmGroup,
    Enum("显示方式"_gbk, f::kDisplayMode, e::kDisplayMode),
    {"最小百分比值"_gbk, C::kFixed, f::kMinPercent},
    {"最大百分比值"_gbk, C::kFixed, f::kMaxPercent},
    {"曲线1变量名称"_gbk, C::kText, f::CurveTag(1)},
    {"曲线2变量名称"_gbk, C::kText, f::CurveTag(2)},
    {"曲线3变量名称"_gbk, C::kText, f::CurveTag(3)},
    {"曲线4变量名称"_gbk, C::kText, f::CurveTag(4)},
    {"曲线5变量名称"_gbk, C::kText, f::CurveTag(5)},
    {"曲线6变量名称"_gbk, C::kText, f::CurveTag(6)},
    {"曲线7变量名称"_gbk, C::kText, f::CurveTag(7)},
    {"曲线8变量名称"_gbk, C::kText, f::CurveTag(8)},
};

// In the order of TagType.
inline constexpr Layout kLayouts[kUserTagTypes] = {
    {.columns = kMemoryDiscrete},
    {.columns = kMemoryNumber, .has_limit_flags = true},
    {.columns = kMemoryNumber, .real_numbers = true, .has_limit_flags = true},
    {.columns = kMemoryMessage},
    {.columns = kIoDiscrete},
    {.columns = kIoNumber, .has_limit_flags = true},
    {.columns = kIoNumber, .real_numbers = true, .has_limit_flags = true},
    {.columns = kIoMessage},
    {.columns = kAlarmWindow, .display_object = true},
    {.columns = kHistoryCurve, .display_object = true},
};

// In the order of LimitFlags().
inline constexpr LimitFlag kLimitFlags[] = {
    {f::kLowLowLimit, f::kLowLowEnabled},
    {f::kLowLimit, f::kLowEnabled},
    {f::kHighHighLimit, f::kHighHighEnabled},
    {f::kHighLimit, f::kHighEnabled},
    {f::kMajorDeviationLimit, f::kMajorDeviationEnabled},
    {f::kMinorDeviationLimit, f::kMinorDeviationEnabled},
    {f::kDeviationTarget, f::kDeviationTargetEnabled},
};

}  // namespace tavorin::column_tables

#endif  // TAVORIN_LAYOUT_COLUMN_TABLES_H_
