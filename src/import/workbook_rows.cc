/*
 * Reads worksheet rows in batches on a background job while the caller takes the batch before.
 * ReadBatch fills ahead_; Next waits for the job, swaps the two batches, starts the next read and
 * hands out the rows of ready_. The sheet position and rows_before_ move on with the job, so what
 * the caller needs of them travels inside the batch.
 */
#include "import/workbook_rows.h"

#include <algorithm>
#include <utility>

#include "base/gbk.h"

namespace tavorin {

WorkbookRowSource::WorkbookRowSource(File& file, const ZipLimits& limits) : reader_(file, limits) {
  for (Batch* batch : {&ready_, &ahead_}) {
    batch->rows.resize(kBatchRows);
    batch->sheets.resize(kBatchRows);
    batch->rows_before.resize(kBatchRows);
  }
  bool known = true;
  for (std::size_t i = 0; i < reader_.sheets().size(); ++i) {
    sheet_rows_.push_back(reader_.DimensionRows(i));
    total_rows_ += sheet_rows_.back();
    known = known && sheet_rows_.back() > 0;
  }
  if (!known) total_rows_ = 0;
}

std::int64_t WorkbookRowSource::RowsPassed(const TextRow& row) const {
  return taken_rows_before_ + row.line_number();
}

void WorkbookRowSource::EndSheet() {
  // A sheet passed over early still counts whole: dimension 500 and last row read 1 add 500.
  // Without a dimension, the last row read counts.
  rows_before_ += std::max(sheet_rows_[sheet_], reader_.last_row());
  open_ = false;
  ++sheet_;
}

bool WorkbookRowSource::Next(TextRow& row) {
  // Loops because a batch can arrive without rows, with only an end or a failure for the next turn
  // to handle.
  while (taken_ == ready_.count) {
    if (ready_.failure) std::rethrow_exception(ready_.failure);
    if (ready_.end) return false;
    if (!reading_) job_.Start();  // the first batch
    job_.Wait();
    reading_ = false;
    std::swap(ready_, ahead_);
    taken_ = 0;
    skipped_taken_ = 0;
    // After an end or a failure no job starts, so further calls give the same outcome.
    if (!ready_.end && !ready_.failure) {
      job_.Start();
      reading_ = true;
    }
  }
  // The row is handed over whole; the caller's buffers take its place in the batch.
  std::swap(row, ready_.rows[taken_]);
  row.SetSheet(reader_.sheets()[ready_.sheets[taken_]].name);
  taken_rows_before_ = ready_.rows_before[taken_];
  ++taken_;
  return true;
}

void WorkbookRowSource::TakeSkippedSheets(std::vector<std::string>& names) {
  // Before the row given last (taken_ - 1), or all of them at the end.
  const bool end = taken_ == ready_.count && (ready_.end || ready_.failure);
  // A sheet skipped after 3 rows of the batch is named once the fourth row is given (3 < 4).
  while (skipped_taken_ < ready_.skipped.size() &&
         (end || ready_.skipped[skipped_taken_].first < taken_)) {
    names.push_back(reader_.sheets()[ready_.skipped[skipped_taken_].second].name);
    ++skipped_taken_;
  }
}

void WorkbookRowSource::ReadBatch() {
  Batch& batch = ahead_;
  batch.count = 0;
  batch.skipped.clear();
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
        first_row_ = true;
      }
      TextRow& row = batch.rows[batch.count];
      if (!reader_.NextRow(row)) {
        EndSheet();
        continue;
      }
      if (!reader_.row_shows_text()) continue;
      if (first_row_) {
        first_row_ = false;
        if (row.too_long() || row.Field(2) != "变量类型"_gbk) {
          batch.skipped.emplace_back(batch.count, sheet_);
          EndSheet();
          continue;
        }
      }
      batch.rows_before[batch.count] = rows_before_;
      // Only a kept row raises count; the slot of any other is read into again.
      batch.sheets[batch.count++] = sheet_;
    }
  } catch (...) {
    batch.failure = std::current_exception();
  }
}

}  // namespace tavorin
