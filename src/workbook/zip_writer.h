// The writing side of the zip container (docs/formats.md, "TAGNAME.XLSX"): entries deflated as
// they are written, in pieces through the file seam, so that no part is ever held whole.
//
// The deflating runs on a thread of its own, one piece behind the writing: while it deflates a
// piece, the caller fills the next. Only the caller's thread uses the file. The bytes of the zip
// are the same as those of deflating on the caller's thread.
#ifndef TAVORIN_WORKBOOK_ZIP_WRITER_H_
#define TAVORIN_WORKBOOK_ZIP_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"

namespace tavorin {

class ZipWriter {
 public:
  // Writes to `file` from its current position, which must be 0. The file must be open for
  // reading and writing: the local header of each entry is completed in place once its size and
  // CRC-32 are known.
  explicit ZipWriter(File& file);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts a deflated entry; the one before must have been ended.
  void BeginEntry(std::string_view name);
  void Write(std::string_view bytes);
  void EndEntry();
  // Writes the central directory and the end record. Nothing may be written afterwards.
  void Finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t size;
    std::uint32_t header_offset;
  };
  struct Deflater;

  // Waits for the piece being deflated and writes what came of it.
  void Collect();
  // Collects the piece before and hands the gathered bytes over, as the entry's last piece when
  // `finish`.
  void Hand(bool finish);
  void Emit(const std::uint8_t* data, std::size_t size);

  File& file_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<Entry> entries_;
  std::string pending_;  // the piece being gathered
  std::uint64_t position_ = 0;
  bool in_entry_ = false;
  std::uint64_t entry_size_ = 0;
  std::uint64_t entry_compressed_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_ZIP_WRITER_H_
