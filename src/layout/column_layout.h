// The columns of every tag type, as TAGNAME.CSV lays them out (docs/formats.md, "TAGNAME.CSV").
//
// Each tag type has one table of columns: the header text, the record field, and the column's
// conversion, which says both how the export renders the field and how the import reads the
// column back. The header row, the export's tag row and the import's record filling are three
// loops over the same table.
#ifndef TAVORIN_LAYOUT_COLUMN_LAYOUT_H_
#define TAVORIN_LAYOUT_COLUMN_LAYOUT_H_

#include <span>
#include <string_view>

#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

enum class Conversion : std::uint8_t {
  kTypeText,        // column 2: the type's text; the import has read it already
  kText,            // the text up to its NUL / copied, cut to the field
  kInteger,         // int32 as "%d" / decimal integer prefix
  kNumber,          // float32: whole number in integer types, fixed in real types / real prefix
  kFixed,           // float32 as "%0.4f" / real prefix
  kInitialNumber,   // initialInteger (integer types) or initialReal (real types) / both
  kYesNo,           // "否" for 0, else "是" / "是" gives 1, else 0
  kYesIfOne,        // "是" for 1, else "否" / as yes/no
  kOneZero,         // "1" for 1, else "0" / "1" gives 1, else 0
  kEnumeration,     // the column's enumeration, both ways
  kConversionMode,  // ConversionMode, with the point list behind "分段线性:"
  kDeviceName,      // text; the import then looks the device up and sets deviceKind
  kRegisterName,    // longRegisterName for devices of kind 7, else registerName; text
  kDataType,        // DataType of the set that deviceKind selects
};

struct Column {
  std::string_view header;
  Conversion conversion;
  Field field;
  const Enumeration* enumeration = nullptr;
};

struct Layout {
  std::span<const Column> columns;
  // Integer types render kNumber columns as whole numbers, real types as fixed.
  bool real_numbers = false;
  // After its columns the import sets the seven limit flags from the stored limits.
  bool has_limit_flags = false;
  // Alarm windows and history curves carry no webPublish or saveOnExit column; the import
  // stores 0 in both.
  bool display_object = false;
};

const Layout& LayoutOf(TagType type);

// The alarm limits that have a flag, which the import sets to 1 when the limit, as stored, is not
// zero. The CSV has no column for the flags.
struct LimitFlag {
  Field limit;
  Field flag;
};
std::span<const LimitFlag> LimitFlags();

// Sets every flag of LimitFlags() that its limit calls for.
void SetLimitFlags(TagRecord& record);

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_COLUMN_LAYOUT_H_
