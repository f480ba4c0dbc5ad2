// The writing side of the zip container (docs/formats.md, "TAGNAME.XLSX"): entries deflated as
// they are written, in pieces through the file seam, so that no part is ever held whole.
//
// The deflating runs on threads of their own, behind the writing: each piece of an entry is
// deflated on its own, from the end of the piece before as its dictionary, while the caller fills
// the next ones. Only the caller's thread uses the file, and the bytes of the zip are the same
// whatever the number of threads.
#ifndef TAVORIN_WORKBOOK_ZIP_WRITER_H_
#define TAVORIN_WORKBOOK_ZIP_WRITER_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "workbook/zip_format.h"

namespace tavorin {

class ZipWriter {
 public:
  // Writes to `file` from its current position, which must be 0. The file must be open for
  // reading and writing: the local header of each entry is completed in place once its size and
  // CRC-32 are known. `threads` is the number of threads that deflate; 0 gives one for each core
  // besides the caller's, up to four.
  explicit ZipWriter(File& file, unsigned threads = 0);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts a deflated entry; the one before must have been ended.
  void BeginEntry(std::string_view name);
  void Write(std::string_view bytes);
  // Writing in place: Room gives room for at least `size` more bytes of the entry, Taken keeps
  // the bytes written there up to `end`.
  char* Room(std::size_t size) {
    // Most of the time the piece being gathered has the room.
    if (pending_.size + size <= std::min(pending_.capacity, kPieceBytes)) {
      return pending_.bytes.get() + pending_.size;
    }
    return MoreRoom(size);
  }
  void Taken(const char* end) {
    pending_.size = static_cast<std::size_t>(end - pending_.bytes.get());
  }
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
  // Bytes of an entry, gathered in place: room for `capacity`, `size` of them used.
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Room for `capacity` bytes in all, the used ones kept.
    void Reserve(std::size_t capacity);
  };
  class Deflater;

  // The size of the pieces that are deflated each on its own.
  static constexpr std::size_t kPieceBytes = 256 * 1024;

  // Room when the piece being gathered has too little: the next piece's, or more of this one.
  char* MoreRoom(std::size_t size);
  // Waits for the deflater's piece, if any, and writes what came of it.
  void Collect(Deflater& deflater);
  // Hands the gathered bytes over to the next deflater (once its piece before is collected), as
  // the entry's last piece when `last`.
  void Hand(bool last);
  // The deflater `index`, made when it is first needed.
  Deflater& DeflaterAt(std::size_t index);
  void Emit(const std::uint8_t* data, std::size_t size);
  static std::array<std::uint8_t, zip::LocalFileHeader::kSize> LocalHeaderBytes(const Entry& entry);

  File& file_;
  std::vector<std::unique_ptr<Deflater>> deflaters_;
  std::size_t next_ = 0;  // the deflater that gets the next piece
  std::vector<Entry> entries_;
  Piece pending_;           // the piece being gathered
  std::string dictionary_;  // the end of the entry's piece before
  std::uint64_t position_ = 0;
  std::uint64_t entry_size_ = 0;
  std::uint64_t entry_compressed_ = 0;
  std::uint32_t entry_crc_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_ZIP_WRITER_H_
