// TAGNAME.CSV: the rows of the export in chunks, in GBK or UTF-8.
#include <string>

#include "app/format.h"
#include "base/gbk.h"
#include "export/csv_row.h"
#include "export/format_export.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// TAGNAME.CSV being written: rows are gathered and written in chunks, converted to UTF-8 when
// asked.
class CsvWriter {
 public:
  CsvWriter(File& file, CsvEncoding encoding) : file_(file), encoding_(encoding) {
    buffer_.reserve(kWriteChunk + 4096);
    if (encoding_ == CsvEncoding::kUtf8) buffer_ += kUtf8ByteOrderMark;
  }

  // Appends the tag row of `record`; in GBK straight into the chunk, which is written when full.
  void AppendTagRow(const TagRecord& record, std::string& line) {
    if (encoding_ == CsvEncoding::kUtf8) {
      CsvTagRow(record, line);
      Append(line);
      return;
    }
    AppendCsvTagRow(record, buffer_);
    if (buffer_.size() >= kWriteChunk) Flush();
  }

  void Append(std::string_view row) {
    if (encoding_ == CsvEncoding::kUtf8) {
      AppendGbkAsUtf8(row, buffer_);
    } else {
      buffer_ += row;
    }
    if (buffer_.size() >= kWriteChunk) Flush();
  }

  void Flush() {
    file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  File& file_;
  CsvEncoding encoding_;
  std::string buffer_;
};

// Writes a row for every used record that UsedRecordWalk meets, a header row before every run of
// one type.
WalkResult WriteRows(UserInterface& ui, File& database, std::int32_t next_index, CsvWriter& csv,
                     const TagFilter& filter) {
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  constexpr std::uint32_t kNoType = 0xFFFF;
  std::uint32_t previous_type = kNoType;
  TagRecord record;
  std::string line;
  TagProgress progress(ui, InfoOf(Format::kCsv).export_title, announced);
  WalkResult result;
  UsedRecordWalk walk(database, announced);
  std::int64_t index = 0;
  while (walk.Next(record, index)) {
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++result.skipped;
      continue;
    }
    if (!filter.empty() && !filter.Matches(record)) continue;
    progress.Show(record, walk.used());
    if (type != previous_type) {
      previous_type = type;
      CsvHeaderRow(static_cast<TagType>(type), line);
      csv.Append(line);
    }
    csv.AppendTagRow(record, line);
    ++result.rows;
  }
  result.used = walk.used();
  return result;
}

}  // namespace

WalkResult WriteCsv(UserInterface& ui, File& database, std::int32_t next_index, File& target,
                    CsvEncoding encoding, const TagFilter& filter) {
  CsvWriter csv(target, encoding);
  const WalkResult walk = WriteRows(ui, database, next_index, csv, filter);
  csv.Flush();
  return walk;
}

}  // namespace tavorin
