// The filling of a tag record from one row of TAGNAME.CSV, column by column, through the same
// column tables that the export renders.
#ifndef TAVORIN_IMPORT_FILL_RECORD_H_
#define TAVORIN_IMPORT_FILL_RECORD_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "import/csv_reader.h"
#include "layout/column_value.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// Where the columns of a layout stand in rows whose header row orders them otherwise: for the
// layout's column i, the row's field number (from 1), or 0 for a column that the header lacks.
struct ColumnMap {
  static constexpr std::size_t kMaxColumns = 40;  // more than any layout has
  std::array<int, kMaxColumns> fields{};
};

// Fills `record`, already reset and given its type, from the columns of `row`. A column that the
// row does not have converts like the empty text. I/O rows look their device up in `devices`
// before their register name and data type are read. Every fallback (FallbackKind), and an alarm
// window whose start priority is above its end priority, is given to `fallbacks` when there is
// one. With `map`, the columns are taken from where it says, and a column that the map lacks is
// not filled: its fields keep the reset value.
FillResult FillRecord(TagType type, const TextRow& row, const DeviceTable& devices,
                      TagRecord& record, FallbackSink* fallbacks = nullptr,
                      const ColumnMap* map = nullptr);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_FILL_RECORD_H_
