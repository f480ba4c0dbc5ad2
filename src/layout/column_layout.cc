/*
 * Finds a type's columns by using its enum value as table index, and derives alarm flags from
 * stored limits.
 */
#include "layout/column_layout.h"

#include "layout/column_tables.h"

namespace tavorin {

const Layout& LayoutOf(TagType type) { return column_tables::kLayouts[static_cast<int>(type)]; }

std::span<const LimitFlag> LimitFlags() { return column_tables::kLimitFlags; }

void SetLimitFlags(TagRecord& record) {
  for (const LimitFlag& entry : LimitFlags()) {
    // A zero limit leaves its flag unchanged.
    if (record.Real(entry.limit) != 0.0f) record.SetInt(entry.flag, 1);
  }
}

}  // namespace tavorin
