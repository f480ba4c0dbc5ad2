/*
 * Reads back the files that the import and the export write and aborts at the first broken rule.
 * The database check works on the raw bytes, header first and then record by record, while the CSV
 * check runs the rows through CsvReader and follows the alternation of header and tag rows. Both
 * return a figure that the fuzz targets compare with their own expectation.
 */
#include "fuzz_checks.h"

#include <cstring>
#include <memory>
#include <optional>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "import/csv_reader.h"
#include "layout/column_layout.h"
#include "support/memory_file_system.h"
#include "tagdb/database.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

bool EndsInsideItsWidth(const TagRecord& record, Field f) {
  return std::memchr(record.data() + f.offset, 0, f.width) != nullptr;
}

constexpr Field kCommonTexts[] = {
    field::kName,
    field::kDescription,
    field::kInitialMessage,
    field::kOnMessage,
    field::kOffMessage,
    field::kDeviceName,
    field::kRegisterName,
    field::kAlarmGroup,
    field::kPiecewiseText,
    field::kLongRegisterName,
    field::kAlarmExtension1,
    field::kAlarmExtension2,
};

}  // namespace

std::int32_t CheckImportedDatabase(const std::string& database) {
  FUZZ_CHECK(database.size() >= kUserAreaOffset);
  SignatureBlock signature{};
  // Needs no bounds test, as the size check above covers the whole header.
  std::memcpy(signature.data(), database.data(), signature.size());
  FUZZ_CHECK(IsValidSignature(signature));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(database.data());
  const std::int32_t next_index = DecodeInt32(bytes + kNextIndexOffset);
  FUZZ_CHECK(next_index >= kFirstUserIndex);
  // Must come before the loop, which relies on it to read each record inside the file.
  FUZZ_CHECK(database.size() == UserRecordOffset(next_index));
  TagRecord record;
  for (std::int64_t index = kFirstUserIndex; index < next_index; ++index) {
    std::memcpy(record.data(), bytes + UserRecordOffset(index), TagRecord::kSize);
    const std::int32_t id = record.Int(field::kId);
    FUZZ_CHECK(id != kFreeSlotId);
    // Ids follow the index without a gap. Together with the check above, this means a database
    // must end before the free-slot id is reached.
    FUZZ_CHECK(id == index - kFirstUserIndex + kFirstUserId);
    const std::int32_t type = record.Int(field::kType);
    FUZZ_CHECK(type >= 0 && type < kUserTagTypes);
    for (const Field f : kCommonTexts) FUZZ_CHECK(EndsInsideItsWidth(record, f));
    // History curves keep eight curve names where I/O tags keep the point list and the long
    // register name.
    if (static_cast<TagType>(type) == TagType::kHistoryCurve) {
      for (int curve = 1; curve <= 8; ++curve) {
        FUZZ_CHECK(EndsInsideItsWidth(record, field::CurveTag(curve)));
      }
    }
  }
  return next_index;
}

std::int64_t CheckExportedCsv(const std::string& csv) {
  const std::unique_ptr<File> file = MemoryFileSystem::FileOf("/TAGNAME.CSV", csv);
  CsvReader reader(*file);
  TextRow row;
  int header_fields = 0;  // of the last header row; 0 before the first
  // Set by a header row and cleared by the next tag row, so two headers in a row fail, as does a
  // header at the end of the file.
  bool header_pending = false;
  std::int64_t tags = 0;
  while (reader.Next(row)) {
    FUZZ_CHECK(!row.too_long());
    if (row.Field(2) == "变量类型"_gbk) {
      FUZZ_CHECK(!header_pending);  // a header row is written only before a tag row
      header_fields = row.field_count();
      header_pending = true;
      continue;
    }
    const std::optional<TagType> type = TagTypeFromText(row.Field(2));
    FUZZ_CHECK(type.has_value());
    // The comma after the last column leaves one more, empty field: 3 columns read back as 4
    // fields.
    FUZZ_CHECK(row.field_count() == static_cast<int>(LayoutOf(*type).columns.size()) + 1);
    // Catches a tag row under a header of another width, and one before the first header, where
    // header_fields is still 0.
    FUZZ_CHECK(row.field_count() == header_fields);
    header_pending = false;
    ++tags;
  }
  FUZZ_CHECK(!header_pending);
  return tags;
}

}  // namespace tavorin
