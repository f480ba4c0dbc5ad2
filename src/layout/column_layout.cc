#include "layout/column_layout.h"

#include "layout/column_tables.h"

namespace tavorin {

namespace f = field;

const Layout& LayoutOf(TagType type) { return column_tables::kLayouts[static_cast<int>(type)]; }

std::span<const LimitFlag> LimitFlags() {
  static constexpr LimitFlag kFlags[] = {
      {f::kLowLowLimit, f::kLowLowEnabled},
      {f::kLowLimit, f::kLowEnabled},
      {f::kHighHighLimit, f::kHighHighEnabled},
      {f::kHighLimit, f::kHighEnabled},
      {f::kMajorDeviationLimit, f::kMajorDeviationEnabled},
      {f::kMinorDeviationLimit, f::kMinorDeviationEnabled},
      {f::kDeviationTarget, f::kDeviationTargetEnabled},
  };
  return kFlags;
}

void SetLimitFlags(TagRecord& record) {
  for (const LimitFlag& entry : LimitFlags()) {
    if (record.Real(entry.limit) != 0.0f) record.SetInt(entry.flag, 1);
  }
}

}  // namespace tavorin
