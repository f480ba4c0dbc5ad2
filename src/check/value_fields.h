// The fields of a record that a column's value is made of: two records whose bytes agree in them
// give the column the same value, so that the check renders only the columns where they differ;
// and the whole numbers of the integer types, which it compares without rendering them.
#ifndef TAVORIN_CHECK_VALUE_FIELDS_H_
#define TAVORIN_CHECK_VALUE_FIELDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "layout/column_layout.h"
#include "layout/column_value.h"
#include "tagdb/tag_record.h"

namespace tavorin {

struct ValueFields {
  std::array<Field, 3> fields{};
  std::size_t count = 0;
  bool whole_number = false;  // one real, which the layout shows as a whole number

  // Whether the two records agree byte for byte in every one of the fields.
  bool Agree(const TagRecord& a, const TagRecord& b) const {
    for (std::size_t i = 0; i < count; ++i) {
      const Field f = fields[i];
      // Most are words of four bytes, compared without a call.
      if (f.width == 4 ? a.Int(f) != b.Int(f)
                       : std::memcmp(a.data() + f.offset, b.data() + f.offset, f.width) != 0) {
        return false;
      }
    }
    return true;
  }

  // Whether the column is a whole number and the two records give it the same one, whatever the
  // fractions that it does not show.
  bool SameWholeNumber(const TagRecord& a, const TagRecord& b) const;
};

// The fields that ValueOf reads for `column` of `layout`.
constexpr ValueFields FieldsOfValue(const Column& column, const Layout& layout) {
  switch (column.conversion) {
    case Conversion::kTypeText:
      return {{field::kType}, 1};
    case Conversion::kRegisterName:  // the device kind selects one of the two
      return {{field::kDeviceKind, field::kRegisterName, field::kLongRegisterName}, 3};
    case Conversion::kNumber:
      return {{column.field}, 1, !layout.real_numbers};
    case Conversion::kInitialNumber:  // the layout selects one of the two
      return {{layout.real_numbers ? field::kInitialReal : field::kInitialInteger}, 1};
    case Conversion::kDataType:  // of the set that the device kind selects
      return {{field::kDeviceKind, column.field}, 2};
    case Conversion::kConversionMode:  // with the point list
      return {{column.field, field::kPiecewiseText}, 2};
    default:
      return {{column.field}, 1};
  }
}

inline bool ValueFields::SameWholeNumber(const TagRecord& a, const TagRecord& b) const {
  return whole_number && WholeNumberOf(a.Real(fields[0])) == WholeNumberOf(b.Real(fields[0]));
}

}  // namespace tavorin

#endif  // TAVORIN_CHECK_VALUE_FIELDS_H_
