// The reading side of the zip container (docs/formats.md, "TAGNAME.XLSX").
//
// What is read: the end-of-central-directory record (searched for in the last 65,557 bytes), the
// central directory, and for each entry its local header and data, stored (method 0) or
// deflated (method 8). What is refused, each with a WorkbookError: a file without the record,
// multi-disk and ZIP64 archives, encrypted entries, other methods, entries or a directory that
// lie outside the file or overlap it, more entries than the limit, a part whose inflated size is
// above the limit or differs from the size the directory gives, and a part whose CRC-32 differs.
//
// Memory is bounded: the directory (at most kMaxDirectoryBytes) and, while a part is read, one
// input buffer and the inflate state. A part is never held whole.
#ifndef TAVORIN_WORKBOOK_ZIP_READER_H_
#define TAVORIN_WORKBOOK_ZIP_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "workbook/byte_source.h"

namespace tavorin {

struct ZipLimits {
  // The most entries a workbook may have; ours has a handful, a spreadsheet's a few dozen.
  std::size_t max_entries = 4096;
  // The largest inflated size of one part: a sheet of 65,434 full rows as a spreadsheet writes it
  // is about 100 MB.
  std::uint64_t max_part_bytes = std::uint64_t{1} << 30;
  // The largest inflated size of all parts together, which bounds the work of reading a
  // workbook, since each part inflates to its recorded size at most.
  std::uint64_t max_total_bytes = std::uint64_t{2} << 30;
};

inline constexpr std::uint64_t kMaxDirectoryBytes = 4 * 1024 * 1024;

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t header_offset = 0;
};

class ZipReader {
 public:
  // Reads the directory of `file`, which must outlive the reader. Throws WorkbookError for a
  // file that is not a zip archive of the subset above, FileError from the file.
  ZipReader(File& file, const ZipLimits& limits = {});

  // The entry named `name`, compared without regard to the case of ASCII letters (part names of
  // a workbook are case-insensitive); nullptr when there is none.
  const ZipEntry* Find(std::string_view name) const;
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The inflated bytes of `entry`. Only one part is read at a time; the source checks the size
  // and the CRC-32 when it reaches the end, and throws WorkbookError on any mismatch.
  std::unique_ptr<ByteSource> Open(const ZipEntry& entry);

  const ZipLimits& limits() const { return limits_; }

 private:
  File& file_;
  ZipLimits limits_;
  std::vector<ZipEntry> entries_;
  std::uint64_t directory_offset_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_ZIP_READER_H_
