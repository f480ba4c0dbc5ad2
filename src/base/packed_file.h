// A file kept compressed: an earlier generation of TAGNAME.DB, packed with zlib.
//
// The layout, little-endian:
//   0   8 bytes  "TAVPACK1"
//   8   4 bytes  CRC-32 of the unpacked bytes
//   12  8 bytes  the length of the unpacked bytes
//   20  ...      a zlib stream of the unpacked bytes
// A packed file is read whole and checked (stream complete, length and CRC-32 as recorded) before
// any of its bytes are trusted.
#ifndef TAVORIN_BASE_PACKED_FILE_H_
#define TAVORIN_BASE_PACKED_FILE_H_

#include <cstddef>
#include <functional>
#include <string>

#include "base/file_services.h"

namespace tavorin {

// Packs the file `from` into `to`, which is created exclusively and flushed to the disk. A failure
// removes what was made of `to`. Throws FileError.
void PackFile(FileSystem& fs, const std::string& from, const std::string& to);

// Unpacks `packed`, handing its bytes piece by piece to `sink`. True when the packed file is
// whole (a complete stream, of the recorded length and CRC-32); false, after some pieces perhaps,
// when it is damaged. Throws FileError when it cannot be read.
bool UnpackFile(FileSystem& fs, const std::string& packed,
                const std::function<void(const char* data, std::size_t size)>& sink);

// True when the packed file `packed` is whole and unpacks to exactly the bytes of the file
// `plain`. Throws FileError when either cannot be read.
bool PackedEquals(FileSystem& fs, const std::string& packed, const std::string& plain);

// True when the files `a` and `b` hold the same bytes. Throws FileError.
bool SameBytes(FileSystem& fs, const std::string& a, const std::string& b);

}  // namespace tavorin

#endif  // TAVORIN_BASE_PACKED_FILE_H_
