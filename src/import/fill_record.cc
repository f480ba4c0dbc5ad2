/*
 * Turns one text row into a tag record through the type's column table, then settles what no
 * single column can decide.
 */
#include "import/fill_record.h"

#include "layout/column_layout.h"
#include "layout/column_tables.h"
#include "layout/column_value.h"

namespace tavorin {

FillResult FillRecord(TagType type, const TextRow& row, const DeviceTable& devices,
                      TagRecord& record, FallbackSink* fallbacks, const ColumnMap* map) {
  const Layout& layout = column_tables::kLayouts[static_cast<int>(type)];
  FillResult result;
  result.fallbacks = fallbacks;
  if (map == nullptr) {
    FillColumns(type, row, devices, record, result);
  } else {
    // Goes in the layout's order, not the file's, so the device look-up still precedes the columns
    // that need it.
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      if (const int n = map->fields[i]; n > 0) {
        FillColumn(layout.columns[i], row.Field(n), devices, record, result);
      }
    }
  }
  // Waits until both priorities are filled; equal ones pass, while 500 to 100 is reported and the
  // record kept as filled.
  if (type == TagType::kAlarmWindow && fallbacks != nullptr &&
      record.Int(field::kStartPriority) > record.Int(field::kEndPriority)) {
    fallbacks->Take(FallbackKind::kPriorityOrder, layout.columns.back(), {});
  }
  if (layout.has_limit_flags && map != nullptr) SetLimitFlags(record);  // FillColumns sets them
  if (layout.display_object) {
    // Set last, so 0 replaces whatever was there.
    record.SetInt(field::kWebPublish, 0);
    record.SetInt(field::kSaveOnExit, 0);
  }
  return result;
}

}  // namespace tavorin
