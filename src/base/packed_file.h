// A file kept compressed: an earlier generation of TAGNAME.DB, packed with zlib; and the stamp of
// a generation (when and by which command it was replaced), in the packed file's header or, for
// the unpacked newest generation, in a small side record (docs/formats.md, "Generations").
//
// The layout of a packed file, little-endian:
//   0   8 bytes  "TAVPACK2" ("TAVPACK1": a file of the first version, without the stamp)
//   8   4 bytes  CRC-32 of the unpacked bytes
//   12  8 bytes  the length of the unpacked bytes
//   20  8 bytes  the stamp's time, int64 seconds since 1970-01-01 UTC (0: unknown)  [version 2]
//   28  4 bytes  the stamp's command code (0: unknown)                              [version 2]
//   32  ...      a zlib stream of the unpacked bytes (at 20 in version 1)
// A packed file is read whole and checked (stream complete, length and CRC-32 as recorded) before
// any of its bytes are trusted.
//
// The side record, 32 bytes, little-endian:
//   0   8 bytes  "TAVSTMP1"
//   8   4 bytes  CRC-32 of the file it describes
//   12  8 bytes  the length of that file
//   20  8 bytes  the stamp's time, as above
//   28  4 bytes  the stamp's command code, as above
// It holds for the file it describes only while that file has this length and CRC-32, so a file
// replaced without its record (a command killed in between) has an unknown stamp, never another's.
#ifndef TAVORIN_BASE_PACKED_FILE_H_
#define TAVORIN_BASE_PACKED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/file_services.h"

namespace tavorin {

// When and by what a generation was replaced. The codes of the commands belong to the caller; 0
// is unknown for both.
struct GenerationStamp {
  std::int64_t time = 0;  // seconds since 1970-01-01 UTC
  std::uint32_t command = 0;
  bool operator==(const GenerationStamp&) const = default;
};

// The length and CRC-32 of a file's bytes.
struct FileDigest {
  std::uint64_t length = 0;
  std::uint32_t crc = 0;
  bool operator==(const FileDigest&) const = default;
};

// Reads the file `path` whole. Throws FileError.
FileDigest DigestOf(FileSystem& fs, const std::string& path);

// Packs the file `from` into `to`, which is created exclusively and flushed to the disk, with the
// stamp that `stamp_of` gives for the bytes packed (none: unknown). A failure removes what was
// made of `to`. Throws FileError.
void PackFile(FileSystem& fs, const std::string& from, const std::string& to,
              const std::function<GenerationStamp(const FileDigest&)>& stamp_of = nullptr);

// The stamp in the header of the packed file `packed`: unknown for a file of the first version or
// one that is not a packed file. Reads only the header; throws FileError.
GenerationStamp PackedStamp(FileSystem& fs, const std::string& packed);

// Writes the side record `record` saying that the file `described` (as it is now) has `stamp`:
// into `temporary`, created exclusively and flushed, which then replaces `record`. Throws
// FileError, having removed `temporary`.
void WriteStampRecord(FileSystem& fs, const std::string& record, const std::string& temporary,
                      const std::string& described, const GenerationStamp& stamp);

// The stamp that the side record `record` gives for a file of `digest`: unknown when there is no
// record, it is damaged or it describes another file. Throws FileError.
GenerationStamp ReadStampRecord(FileSystem& fs, const std::string& record,
                                const FileDigest& digest);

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
