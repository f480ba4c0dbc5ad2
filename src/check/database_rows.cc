/*
 * Replays the user-type records of a database as text rows, holding one record back whenever a
 * header row has to go out first.
 */
#include "check/database_rows.h"

#include <algorithm>

#include "layout/column_layout.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

// Widened before subtracting, then clamped: a nextIndex one below kFirstUserIndex gives -1 and so
// 0 records.
std::int64_t Announced(File& database) {
  return std::max<std::int64_t>(
      0, static_cast<std::int64_t>(ReadNextIndex(database)) - kFirstUserIndex);
}

}  // namespace

DatabaseRowSource::DatabaseRowSource(File& database) : walk_(database, Announced(database)) {}

bool DatabaseRowSource::Next(TextRow& row) {
  if (!pending_) {
    std::int64_t index = 0;
    // As unsigned, a negative type becomes huge, so one comparison skips both ends before LayoutOf
    // is asked.
    do {
      if (!walk_.Next(record_, index)) return false;
    } while (static_cast<std::uint32_t>(record_.Int(field::kType)) >=
             static_cast<std::uint32_t>(kUserTagTypes));
    pending_ = true;
  }
  const auto type = static_cast<std::uint32_t>(record_.Int(field::kType));
  const Layout& layout = LayoutOf(static_cast<TagType>(type));
  row.Start(++line_);
  // pending_ stays true here, so the next call gives this same record as its data row.
  if (type != previous_type_) {
    previous_type_ = type;
    for (const Column& column : layout.columns) row.AddField(column.header);
    return true;
  }
  pending_ = false;
  for (const Column& column : layout.columns) {
    text_.clear();
    AppendValueText(ValueOf(column, layout, record_), text_);
    row.AddField(text_);
  }
  return true;
}

}  // namespace tavorin
