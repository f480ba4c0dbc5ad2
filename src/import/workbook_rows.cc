#include "import/workbook_rows.h"

#include <utility>

namespace tavorin {

WorkbookRowSource::WorkbookRowSource(File& file, const ZipLimits& limits) : reader_(file, limits) {
  for (Batch* batch : {&ready_, &ahead_}) {
    batch->rows.resize(kBatchRows);
    batch->sheets.resize(kBatchRows);
  }
}

bool WorkbookRowSource::Next(TextRow& row) {
  while (taken_ == ready_.count) {
    if (ready_.failure) std::rethrow_exception(ready_.failure);
    if (ready_.end) return false;
    if (!reading_) job_.Start();  // the first batch
    job_.Wait();
    reading_ = false;
    std::swap(ready_, ahead_);
    taken_ = 0;
    if (!ready_.end && !ready_.failure) {
      job_.Start();
      reading_ = true;
    }
  }
  // The row is handed over whole; the caller's buffers take its place in the batch.
  std::swap(row, ready_.rows[taken_]);
  row.SetSheet(reader_.sheets()[ready_.sheets[taken_]].name);
  ++taken_;
  return true;
}

void WorkbookRowSource::ReadBatch() {
  Batch& batch = ahead_;
  batch.count = 0;
  batch.end = false;
  batch.failure = nullptr;
  try {
    while (batch.count < kBatchRows) {
      if (!open_) {
        if (sheet_ == reader_.sheets().size()) {
          batch.end = true;
          return;
        }
        reader_.OpenSheet(sheet_);
        open_ = true;
      }
      TextRow& row = batch.rows[batch.count];
      if (!reader_.NextRow(row)) {
        open_ = false;
        ++sheet_;
        continue;
      }
      if (!reader_.row_shows_text()) continue;
      batch.sheets[batch.count++] = sheet_;
    }
  } catch (...) {
    batch.failure = std::current_exception();
  }
}

}  // namespace tavorin
