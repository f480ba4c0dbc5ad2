#include "import/workbook_rows.h"

namespace tavorin {

WorkbookRowSource::WorkbookRowSource(File& file, const ZipLimits& limits) : reader_(file, limits) {}

void WorkbookRowSource::CheckToEnd() {
  reader_.set_check_only(true);
  for (std::size_t i = 0; i < reader_.sheets().size(); ++i) {
    reader_.OpenSheet(i);
    while (reader_.NextRow(sheet_row_)) {
    }
  }
  reader_.set_check_only(false);
}

bool WorkbookRowSource::Next(CsvRow& row) {
  for (;;) {
    if (!open_) {
      if (sheet_ == reader_.sheets().size()) return false;
      reader_.OpenSheet(sheet_);
      open_ = true;
    }
    if (!reader_.NextRow(sheet_row_)) {
      open_ = false;
      ++sheet_;
      continue;
    }
    if (sheet_row_.IsBlank()) continue;
    row.Start(sheet_row_.number(), reader_.sheets()[sheet_].name, sheet_row_.replaced_characters());
    for (int column = 1; column <= sheet_row_.cell_count(); ++column) {
      row.AddField(sheet_row_.Cell(column));
    }
    return true;
  }
}

}  // namespace tavorin
