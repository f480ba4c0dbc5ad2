// The findings of the tag rows as the import's warning and the check's report list them: one
// finding for a run of consecutive rows that have the same one, and the texts of the fallbacks
// that the filling of a record reports.
#ifndef TAVORIN_IMPORT_ROW_FINDINGS_H_
#define TAVORIN_IMPORT_ROW_FINDINGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_row.h"
#include "import/report_text.h"
#include "import/tag_rows.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"

namespace tavorin {

// A text as a finding shows it: as AppendShown, cut to 64 bytes and "…".
std::string Shown(std::string_view text);

// "第N行", "第N–M行", or in a workbook "工作表“NAME”第N行" and "工作表“NAME”第N–M行".
std::string RowsPlace(std::string_view sheet, std::int64_t first, std::int64_t last);
// The same, appended to `out`.
void AppendRowsPlace(std::string_view sheet, std::int64_t first, std::int64_t last,
                     std::string& out);

// Gathers the findings of each tag row, and lists in `list` each finding once for a run of
// consecutive tag rows of one sheet that have it: "第12–4,011行：TEXT". A finding is listed once
// its run has ended, the runs that end at the same row in the order of their first rows.
class RowFindings {
 public:
  explicit RowFindings(ReportList& list) : list_(list) {}

  // Starts a finding of the row being read and gives its text behind the row's place (such as
  // "：..." or "的“HEADER”..."), to be appended to.
  std::string& Add();
  // Ends the row: its findings continue the runs of the row before or start runs of their own.
  void EndRow(const TextRow& row) {
    if (row_count_ > 0 || !runs_.empty()) EndRow(row.sheet(), row.line_number());
  }
  void EndRow(std::string_view sheet, std::int64_t line);
  // Lists every run; the next row starts no run of before. Called before a finding of no tag row
  // is listed, and at the end.
  void Flush();

 private:
  struct Run {
    std::string text;
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool continued = false;
  };
  void List(const Run& run);

  ReportList& list_;
  std::vector<std::string> row_;  // the texts of the row being read: the first row_count_
  std::size_t row_count_ = 0;
  std::vector<Run> runs_;  // the runs that the row before continued or started
  std::vector<Run> ended_;
  std::string sheet_;
};

// The fallbacks of one row, as the filling of its record reports them, and their findings.
class FallbackFindings final : public FallbackSink {
 public:
  explicit FallbackFindings(const DeviceTable& devices) : devices_(devices) {}

  void Take(FallbackKind kind, const Column& column, std::string_view text) override;

  // True when the row being filled has reported a fallback.
  bool any() const { return count_ > 0; }
  // Adds a finding for each fallback of the row to `findings`, with what `record`, the row's
  // record as filled, holds instead, and forgets them. The texts of the row must still be valid.
  void Report(const TagRecord& record, RowFindings& findings);

 private:
  struct Entry {
    FallbackKind kind;
    const Column* column;
    std::string_view text;
  };
  // The device whose name is closest to `name`: the same but for blanks, letter case and
  // full-width characters, or one character apart; empty when none is.
  std::string_view NearestDevice(std::string_view name);

  const DeviceTable& devices_;
  std::vector<Entry> entries_;  // the first count_ are the row's
  std::size_t count_ = 0;
  std::string value_;
  // The last device name looked up, and its nearest device: rows of one unknown device follow
  // one another.
  std::string last_device_;
  std::string last_nearest_;
  bool looked_up_ = false;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_ROW_FINDINGS_H_
