#include "workbook/zip_writer.h"

#include <zlib.h>

#include <array>

#include "base/gbk.h"
#include "workbook/workbook_error.h"
#include "workbook/zip_format.h"

namespace tavorin {
namespace {

constexpr std::size_t kOutputBytes = 64 * 1024;
constexpr std::size_t kPendingBytes = 16 * 1024;
// Level 1: the sheets are repetitive markup that the fastest level already packs about 10 to 1.
constexpr int kLevel = 1;
constexpr std::uint64_t kMaxSize = 0xFFFFFFFF;  // no ZIP64

}  // namespace

struct ZipWriter::Deflater {
  z_stream stream{};
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
};

ZipWriter::ZipWriter(File& file) : file_(file), deflater_(std::make_unique<Deflater>()) {
  if (deflateInit2(&deflater_->stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::bad_alloc();
  }
  deflater_->ready = true;
  out_.resize(kOutputBytes);
  pending_.reserve(kPendingBytes);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Emit(const std::uint8_t* data, std::size_t size) {
  file_.Write(data, size);
  position_ += size;
}

void ZipWriter::BeginEntry(std::string_view name) {
  if (position_ > kMaxSize) {
    throw WorkbookError(file_.path(), "工作簿超过4 GiB, 无法写出。"_gbk);
  }
  entries_.push_back({std::string(name), 0, 0, 0, static_cast<std::uint32_t>(position_)});
  std::array<std::uint8_t, zip::kLocalHeaderSize> header{};
  zip::Put32(&header[0], zip::kLocalHeaderSignature);
  zip::Put16(&header[4], zip::kVersionNeeded);
  zip::Put16(&header[8], zip::kDeflated);
  zip::Put16(&header[10], zip::kDosTime);
  zip::Put16(&header[12], zip::kDosDate);
  // CRC-32 and sizes (14 to 25) are filled in by EndEntry.
  zip::Put16(&header[26], static_cast<std::uint16_t>(name.size()));
  Emit(header.data(), header.size());
  Emit(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  deflateReset(&deflater_->stream);
  in_entry_ = true;
  entry_size_ = 0;
  entry_compressed_ = 0;
  entry_crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

void ZipWriter::Write(std::string_view bytes) {
  if (pending_.size() + bytes.size() <= kPendingBytes) {
    pending_ += bytes;
    return;
  }
  Deflate(pending_.data(), pending_.size(), false);
  pending_.clear();
  if (bytes.size() >= kPendingBytes) {
    Deflate(bytes.data(), bytes.size(), false);
  } else {
    pending_ += bytes;
  }
}

void ZipWriter::Deflate(const char* data, std::size_t size, bool finish) {
  z_stream& s = deflater_->stream;
  entry_size_ += size;
  if (entry_size_ > kMaxSize) {
    throw WorkbookError(file_.path(), "工作簿的部件超过4 GiB, 无法写出。"_gbk);
  }
  entry_crc_ = static_cast<std::uint32_t>(
      crc32(entry_crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  s.avail_in = static_cast<uInt>(size);
  for (;;) {
    s.next_out = out_.data();
    s.avail_out = static_cast<uInt>(out_.size());
    const int status = deflate(&s, finish ? Z_FINISH : Z_NO_FLUSH);
    const std::size_t produced = out_.size() - s.avail_out;
    if (produced > 0) {
      Emit(out_.data(), produced);
      entry_compressed_ += produced;
    }
    if (finish ? status == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
  }
}

void ZipWriter::EndEntry() {
  Deflate(pending_.data(), pending_.size(), true);
  pending_.clear();
  in_entry_ = false;
  if (entry_compressed_ > kMaxSize || position_ > kMaxSize) {
    throw WorkbookError(file_.path(), "工作簿超过4 GiB, 无法写出。"_gbk);
  }
  Entry& entry = entries_.back();
  entry.crc = entry_crc_;
  entry.size = static_cast<std::uint32_t>(entry_size_);
  entry.compressed_size = static_cast<std::uint32_t>(entry_compressed_);
  std::array<std::uint8_t, 12> sizes{};
  zip::Put32(&sizes[0], entry.crc);
  zip::Put32(&sizes[4], entry.compressed_size);
  zip::Put32(&sizes[8], entry.size);
  file_.Seek(entry.header_offset + 14);
  file_.Write(sizes.data(), sizes.size());
  file_.Seek(position_);
}

void ZipWriter::Finish() {
  const std::uint64_t directory_offset = position_;
  std::vector<std::uint8_t> record;
  for (const Entry& entry : entries_) {
    record.assign(zip::kCentralHeaderSize, 0);
    zip::Put32(&record[0], zip::kCentralHeaderSignature);
    zip::Put16(&record[4], zip::kVersionNeeded);  // made by: MS-DOS, 2.0
    zip::Put16(&record[6], zip::kVersionNeeded);
    zip::Put16(&record[10], zip::kDeflated);
    zip::Put16(&record[12], zip::kDosTime);
    zip::Put16(&record[14], zip::kDosDate);
    zip::Put32(&record[16], entry.crc);
    zip::Put32(&record[20], entry.compressed_size);
    zip::Put32(&record[24], entry.size);
    zip::Put16(&record[28], static_cast<std::uint16_t>(entry.name.size()));
    zip::Put32(&record[42], entry.header_offset);
    record.insert(record.end(), entry.name.begin(), entry.name.end());
    Emit(record.data(), record.size());
  }
  if (position_ > kMaxSize) {
    throw WorkbookError(file_.path(), "工作簿超过4 GiB, 无法写出。"_gbk);
  }
  std::array<std::uint8_t, zip::kEndSize> end{};
  zip::Put32(&end[0], zip::kEndSignature);
  zip::Put16(&end[8], static_cast<std::uint16_t>(entries_.size()));
  zip::Put16(&end[10], static_cast<std::uint16_t>(entries_.size()));
  zip::Put32(&end[12], static_cast<std::uint32_t>(position_ - directory_offset));
  zip::Put32(&end[16], static_cast<std::uint32_t>(directory_offset));
  Emit(end.data(), end.size());
}

}  // namespace tavorin
