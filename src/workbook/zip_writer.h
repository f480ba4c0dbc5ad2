// The writing side of the zip container (docs/formats.md, "TAGNAME.XLSX"): entries deflated as
// they are written, in pieces through the file seam, so that no part is ever held whole.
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

  void Deflate(const char* data, std::size_t size, bool finish);
  void Emit(const std::uint8_t* data, std::size_t size);

  File& file_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<Entry> entries_;
  std::vector<std::uint8_t> out_;
  std::string pending_;  // small writes gathered before they are deflated
  std::uint64_t position_ = 0;
  bool in_entry_ = false;
  std::uint64_t entry_size_ = 0;
  std::uint64_t entry_compressed_ = 0;
  std::uint32_t entry_crc_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_ZIP_WRITER_H_
