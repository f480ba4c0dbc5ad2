#include "base/packed_file.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "base/crc32.h"
#include "base/file_replacement.h"
#include "base/little_endian.h"

namespace tavorin {
namespace {

constexpr std::string_view kMagic = "TAVPACK2";
constexpr std::string_view kFirstMagic = "TAVPACK1";
constexpr std::size_t kCrcOffset = 8;
constexpr std::size_t kLengthOffset = 12;
constexpr std::size_t kTimeOffset = 20;
constexpr std::size_t kCommandOffset = 28;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFirstHeaderSize = 20;
constexpr std::string_view kStampMagic = "TAVSTMP1";
constexpr std::size_t kStampRecordSize = 32;
constexpr std::size_t kChunk = 256 * 1024;

std::uint32_t Crc(std::uint32_t crc, const char* data, std::size_t size) {
  return Crc32(crc, data, size);
}

void EncodeFixed64(std::uint8_t* p, std::uint64_t value) {
  EncodeFixed32(p, static_cast<std::uint32_t>(value));
  EncodeFixed32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t DecodeFixed64(const std::uint8_t* p) {
  return DecodeFixed32(p) | (static_cast<std::uint64_t>(DecodeFixed32(p + 4)) << 32);
}

// A z_stream that ends itself.
struct Deflater {
  z_stream z{};
  Deflater() {
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

struct Inflater {
  z_stream z{};
  Inflater() {
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

void EncodeStamp(std::uint8_t* header, const GenerationStamp& stamp) {
  EncodeFixed64(header + kTimeOffset, static_cast<std::uint64_t>(stamp.time));
  EncodeFixed32(header + kCommandOffset, stamp.command);
}

GenerationStamp DecodeStamp(const std::uint8_t* header) {
  return {static_cast<std::int64_t>(DecodeFixed64(header + kTimeOffset)),
          DecodeFixed32(header + kCommandOffset)};
}

void Pack(File& in, File& out, const std::function<GenerationStamp(const FileDigest&)>& stamp_of) {
  std::array<std::uint8_t, kHeaderSize> header{};
  out.Write(header.data(), header.size());  // completed once the bytes are known
  Deflater deflater;
  std::vector<char> input(kChunk), output(kChunk);
  std::uint32_t crc = Crc(0, nullptr, 0);
  std::uint64_t length = 0;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const std::size_t n = in.Read(input.data(), input.size());
    crc = Crc(crc, input.data(), n);
    length += n;
    if (n == 0) flush = Z_FINISH;
    deflater.z.next_in = reinterpret_cast<Bytef*>(input.data());
    deflater.z.avail_in = static_cast<uInt>(n);
    do {
      deflater.z.next_out = reinterpret_cast<Bytef*>(output.data());
      deflater.z.avail_out = static_cast<uInt>(output.size());
      deflate(&deflater.z, flush);
      out.Write(output.data(), output.size() - deflater.z.avail_out);
    } while (deflater.z.avail_out == 0);
  }
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  EncodeFixed32(header.data() + kCrcOffset, crc);
  EncodeFixed64(header.data() + kLengthOffset, length);
  if (stamp_of) EncodeStamp(header.data(), stamp_of({length, crc}));
  out.Seek(0);
  out.Write(header.data(), header.size());
}

// UnpackFile, handing the pieces to `take`, which answers whether to go on: false stops the
// unpacking, which then answers false.
bool UnpackWhile(FileSystem& fs, const std::string& packed,
                 const std::function<bool(const char* data, std::size_t size)>& take) {
  std::unique_ptr<File> in = fs.Open(packed, OpenMode::kReadOnly);
  std::array<std::uint8_t, kHeaderSize> header{};
  if (in->Read(header.data(), kFirstHeaderSize) != kFirstHeaderSize) return false;
  if (std::memcmp(header.data(), kMagic.data(), kMagic.size()) == 0) {
    const std::size_t rest = kHeaderSize - kFirstHeaderSize;
    if (in->Read(header.data() + kFirstHeaderSize, rest) != rest) return false;
  } else if (std::memcmp(header.data(), kFirstMagic.data(), kFirstMagic.size()) != 0) {
    return false;
  }
  const std::uint32_t expected_crc = DecodeFixed32(header.data() + kCrcOffset);
  const std::uint64_t expected_length = DecodeFixed64(header.data() + kLengthOffset);
  Inflater inflater;
  std::vector<char> input(kChunk), output(kChunk);
  std::uint32_t crc = Crc(0, nullptr, 0);
  std::uint64_t length = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t n = in->Read(input.data(), input.size());
    if (n == 0) return false;  // the stream is cut short
    inflater.z.next_in = reinterpret_cast<Bytef*>(input.data());
    inflater.z.avail_in = static_cast<uInt>(n);
    while (inflater.z.avail_in > 0 && status != Z_STREAM_END) {
      inflater.z.next_out = reinterpret_cast<Bytef*>(output.data());
      inflater.z.avail_out = static_cast<uInt>(output.size());
      status = inflate(&inflater.z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
      const std::size_t made = output.size() - inflater.z.avail_out;
      length += made;
      if (length > expected_length) return false;
      crc = Crc(crc, output.data(), made);
      if (!take(output.data(), made)) return false;
      if (status == Z_BUF_ERROR && made == 0) return false;
    }
    if (status == Z_STREAM_END && inflater.z.avail_in > 0) return false;  // bytes after it
  }
  char extra = 0;
  if (in->Read(&extra, 1) != 0) return false;
  in->Close();
  return length == expected_length && crc == expected_crc;
}

}  // namespace

FileDigest DigestOf(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> in = fs.Open(path, OpenMode::kReadOnly);
  std::vector<char> chunk(kChunk);
  FileDigest digest{0, Crc(0, nullptr, 0)};
  while (const std::size_t n = in->Read(chunk.data(), chunk.size())) {
    digest.crc = Crc(digest.crc, chunk.data(), n);
    digest.length += n;
  }
  in->Close();
  return digest;
}

void PackFile(FileSystem& fs, const std::string& from, const std::string& to,
              const std::function<GenerationStamp(const FileDigest&)>& stamp_of) {
  WriteFileFrom(fs, from, to, [&](File& in, File& out) { Pack(in, out, stamp_of); });
}

GenerationStamp PackedStamp(FileSystem& fs, const std::string& packed) {
  std::unique_ptr<File> in = fs.Open(packed, OpenMode::kReadOnly);
  std::array<std::uint8_t, kHeaderSize> header{};
  const bool whole = in->Read(header.data(), header.size()) == header.size();
  in->Close();
  if (!whole || std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) return {};
  return DecodeStamp(header.data());
}

void WriteStampRecord(FileSystem& fs, const std::string& record, const std::string& temporary,
                      const std::string& described, const GenerationStamp& stamp) {
  const FileDigest digest = DigestOf(fs, described);
  std::array<std::uint8_t, kStampRecordSize> bytes{};
  std::memcpy(bytes.data(), kStampMagic.data(), kStampMagic.size());
  EncodeFixed32(bytes.data() + kCrcOffset, digest.crc);
  EncodeFixed64(bytes.data() + kLengthOffset, digest.length);
  EncodeStamp(bytes.data(), stamp);
  fs.Remove(temporary);
  std::unique_ptr<File> out = fs.Open(temporary, OpenMode::kCreateNew);
  try {
    out->Write(bytes.data(), bytes.size());
    out->Flush();
    out->Close();
    fs.Replace(temporary, record);
  } catch (const FileError&) {
    out.reset();
    try {
      fs.Remove(temporary);
    } catch (const FileError&) {
      // Left behind; the next record written removes it.
    }
    throw;
  }
}

GenerationStamp ReadStampRecord(FileSystem& fs, const std::string& record,
                                const FileDigest& digest) {
  if (!fs.Exists(record)) return {};
  std::unique_ptr<File> in = fs.Open(record, OpenMode::kReadOnly);
  std::array<std::uint8_t, kStampRecordSize + 1> bytes{};
  const std::size_t n = in->Read(bytes.data(), bytes.size());
  in->Close();
  if (n != kStampRecordSize ||
      std::memcmp(bytes.data(), kStampMagic.data(), kStampMagic.size()) != 0 ||
      DecodeFixed32(bytes.data() + kCrcOffset) != digest.crc ||
      DecodeFixed64(bytes.data() + kLengthOffset) != digest.length) {
    return {};
  }
  return DecodeStamp(bytes.data());
}

bool UnpackFile(FileSystem& fs, const std::string& packed,
                const std::function<void(const char* data, std::size_t size)>& sink) {
  return UnpackWhile(fs, packed, [&](const char* data, std::size_t size) {
    sink(data, size);
    return true;
  });
}

bool PackedEquals(FileSystem& fs, const std::string& packed, const std::string& plain) {
  std::unique_ptr<File> in = fs.Open(plain, OpenMode::kReadOnly);
  std::vector<char> piece;
  // The unpacking stops at the first piece that differs.
  const bool same = UnpackWhile(fs, packed, [&](const char* data, std::size_t size) {
    piece.resize(size);
    return in->Read(piece.data(), size) == size && std::memcmp(piece.data(), data, size) == 0;
  });
  char extra = 0;
  const bool ended = same && in->Read(&extra, 1) == 0;
  in->Close();
  return ended;
}

bool SameBytes(FileSystem& fs, const std::string& a, const std::string& b) {
  std::unique_ptr<File> fa = fs.Open(a, OpenMode::kReadOnly);
  std::unique_ptr<File> fb = fs.Open(b, OpenMode::kReadOnly);
  if (fa->Length() != fb->Length()) return false;
  std::vector<char> ca(kChunk), cb(kChunk);
  while (true) {
    const std::size_t na = fa->Read(ca.data(), ca.size());
    const std::size_t nb = fb->Read(cb.data(), cb.size());
    if (na != nb || std::memcmp(ca.data(), cb.data(), na) != 0) return false;
    if (na == 0) break;
  }
  fa->Close();
  fb->Close();
  return true;
}

}  // namespace tavorin
