// TAGNAME.CSV: the rows of the export in chunks, in GBK or UTF-8.
#include <algorithm>
#include <cstring>
#include <memory>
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
// asked; in GBK the tag rows are written straight into the chunk.
class CsvWriter final : public CsvRowOutput {
 public:
  CsvWriter(File& file, CsvEncoding encoding) : file_(file), encoding_(encoding) {
    Reserve(kWriteChunk + 4096);
    if (encoding_ == CsvEncoding::kUtf8) AppendBytes(kUtf8ByteOrderMark);
  }

  // Appends the tag row of `record`; the chunk is written when full.
  void AppendTagRow(const TagRecord& record) {
    if (encoding_ == CsvEncoding::kUtf8) {
      gbk_row_.out = gbk_row_.begin();
      PutCsvTagRow(record, gbk_row_);
      Append(gbk_row_.text());
      return;
    }
    PutCsvTagRow(record, *this);
    if (Size() >= kWriteChunk) Flush();
  }

  void Append(std::string_view row) {
    if (encoding_ == CsvEncoding::kUtf8) {
      utf8_.clear();
      AppendGbkAsUtf8(row, utf8_);
      row = utf8_;
    }
    AppendBytes(row);
  }

  void Flush() {
    file_.Write(std::string_view(buffer_.get(), Size()));
    out = buffer_.get();
  }

  // Writes what the chunk holds, and makes it larger when `size` bytes do not fit in it.
  void MakeRoom(std::size_t size) override {
    Flush();
    Reserve(size);
  }

 private:
  void AppendBytes(std::string_view bytes) {
    if (static_cast<std::size_t>(end - out) < bytes.size()) MakeRoom(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
    if (Size() >= kWriteChunk) Flush();
  }
  std::size_t Size() const { return static_cast<std::size_t>(out - buffer_.get()); }
  // Room for `capacity` bytes when the chunk is empty.
  void Reserve(std::size_t capacity) {
    if (static_cast<std::size_t>(end - out) >= capacity) return;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    out = buffer_.get();
    end = out + capacity;
  }

  // A row in GBK before it is converted, in a buffer that grows as the longest row needs.
  class RowBuffer final : public CsvRowOutput {
   public:
    char* begin() { return bytes_.get(); }
    std::string_view text() const {
      return {bytes_.get(), static_cast<std::size_t>(out - bytes_.get())};
    }
    void MakeRoom(std::size_t size) override {
      const auto used = static_cast<std::size_t>(out - bytes_.get());
      const std::size_t capacity =
          std::max(used + size, 2 * static_cast<std::size_t>(end - begin()));
      auto more = std::make_unique_for_overwrite<char[]>(capacity);
      if (used > 0) std::memcpy(more.get(), bytes_.get(), used);
      bytes_ = std::move(more);
      out = bytes_.get() + used;
      end = bytes_.get() + capacity;
    }

   private:
    std::unique_ptr<char[]> bytes_;
  };

  File& file_;
  CsvEncoding encoding_;
  std::unique_ptr<char[]> buffer_;
  RowBuffer gbk_row_;
  std::string utf8_;
};

// Writes a row for every used record that UsedRecordWalk meets, a header row before every run of
// one type.
WalkResult WriteRows(UserInterface& ui, File& database, std::int32_t next_index, CsvWriter& csv,
                     const TagFilter& filter) {
  const std::int64_t announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  constexpr std::uint32_t kNoType = 0xFFFF;
  std::uint32_t previous_type = kNoType;
  TagProgress progress(ui, InfoOf(Format::kCsv).export_title, announced);
  WalkResult result;
  UsedRecordWalk walk(database, announced);
  std::int64_t index = 0;
  while (const TagRecord* next = walk.Next(index)) {
    const TagRecord& record = *next;
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++result.skipped;
      continue;
    }
    if (!filter.empty() && !filter.Matches(record)) continue;
    progress.Show(record, walk.used());
    if (type != previous_type) {
      previous_type = type;
      csv.Append(CsvHeaderText(static_cast<TagType>(type)));
    }
    csv.AppendTagRow(record);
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
