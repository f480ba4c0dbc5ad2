#include "workbook/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "base/gbk.h"
#include "workbook/workbook_error.h"
#include "workbook/zip_format.h"

namespace tavorin {
namespace {

constexpr std::size_t kInputBytes = 64 * 1024;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool ReadAt(File& file, std::uint64_t offset, void* data, std::size_t size) {
  file.Seek(offset);
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = file.Read(bytes + got, size - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

std::string PartCause(std::string_view name, std::string_view what) {
  std::string cause;
  cause += "部件"_gbk;
  cause += name;
  cause += what;
  return cause;
}

// The inflated (or stored) bytes of one entry, checked against the directory at the end.
class EntrySource final : public ByteSource {
 public:
  EntrySource(File& file, const ZipEntry& entry, std::uint64_t data_offset)
      : file_(file), entry_(entry), offset_(data_offset), input_(kInputBytes) {
    if (entry_.method == zip::kDeflated) {
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
      inflating_ = true;
    }
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  }
  ~EntrySource() override {
    if (inflating_) inflateEnd(&stream_);
  }

  std::size_t Read(char* data, std::size_t size) override {
    if (done_) return 0;
    const std::uint64_t left = entry_.size - produced_;
    if (size > left) size = static_cast<std::size_t>(left);
    std::size_t n = 0;
    if (size > 0) n = entry_.method == zip::kDeflated ? Inflate(data, size) : Copy(data, size);
    produced_ += n;
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n)));
    if (produced_ == entry_.size) Finish();
    return n;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) {
    throw WorkbookError(file_.path(), PartCause(entry_.name, what));
  }

  // Refills the input from the entry's compressed bytes; false when none are left.
  bool Refill() {
    const std::uint64_t left = entry_.compressed_size - consumed_;
    if (left == 0) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kInputBytes));
    if (!ReadAt(file_, offset_ + consumed_, input_.data(), want)) {
      Fail("的数据在文件结束前中断(文件不完整)。"_gbk);
    }
    consumed_ += want;
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(want);
    return true;
  }

  std::size_t Copy(char* data, std::size_t size) {
    if (!ReadAt(file_, offset_ + consumed_, data, size)) {
      Fail("的数据在文件结束前中断(文件不完整)。"_gbk);
    }
    consumed_ += size;
    return size;
  }

  std::size_t Inflate(char* data, std::size_t size) {
    stream_.next_out = reinterpret_cast<Bytef*>(data);
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out == size) {
      if (stream_.avail_in == 0 && !Refill()) Fail("的压缩数据不完整。"_gbk);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status != Z_OK && (status != Z_BUF_ERROR || stream_.avail_in != 0)) {
        Fail("的压缩数据已损坏。"_gbk);
      }
    }
    const std::size_t n = size - stream_.avail_out;
    if (ended_ && produced_ + n < entry_.size) Fail("解压后比目录所记的短(数据已损坏)。"_gbk);
    return n;
  }

  void Finish() {
    done_ = true;
    if (entry_.method == zip::kDeflated && !ended_) {
      // The directory's size is reached: the stream must end here, with no byte more.
      char extra;
      stream_.next_out = reinterpret_cast<Bytef*>(&extra);
      stream_.avail_out = 1;
      for (;;) {
        if (stream_.avail_in == 0 && !Refill()) Fail("的压缩数据不完整。"_gbk);
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (stream_.avail_out == 0) Fail("解压后比目录所记的长(可能是压缩炸弹)。"_gbk);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && (status != Z_BUF_ERROR || stream_.avail_in != 0)) {
          Fail("的压缩数据已损坏。"_gbk);
        }
      }
    }
    if (crc_ != entry_.crc) Fail("的CRC校验值不符(数据已损坏)。"_gbk);
  }

  File& file_;
  ZipEntry entry_;
  std::uint64_t offset_;
  std::vector<Bytef> input_;
  z_stream stream_{};
  bool inflating_ = false;
  bool ended_ = false;
  bool done_ = false;
  std::uint64_t consumed_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace

ZipReader::ZipReader(File& file, const ZipLimits& limits) : file_(file), limits_(limits) {
  const auto fail = [&](std::string_view cause) { throw WorkbookError(file.path(), cause); };
  const std::uint64_t length = file.Length();
  if (length < zip::kEndSize) fail("不是ZIP格式的文件(文件过短)。"_gbk);

  // The end record: the last signature in the tail whose comment reaches the end of the file.
  const std::size_t tail_size = static_cast<std::size_t>(
      std::min<std::uint64_t>(length, zip::kEndSize + zip::kMaxCommentSize));
  std::vector<std::uint8_t> tail(tail_size);
  if (!ReadAt(file, length - tail_size, tail.data(), tail_size)) {
    fail("不是ZIP格式的文件。"_gbk);
  }
  std::size_t at = tail_size - zip::kEndSize + 1;
  bool found = false;
  while (at-- > 0) {
    if (zip::Get32(&tail[at]) == zip::kEndSignature &&
        at + zip::kEndSize + zip::Get16(&tail[at + 20]) == tail_size) {
      found = true;
      break;
    }
  }
  if (!found) {
    // A local header at the start but no end record: the file was cut.
    std::array<std::uint8_t, 4> head{};
    if (ReadAt(file, 0, head.data(), head.size()) &&
        zip::Get32(head.data()) == zip::kLocalHeaderSignature) {
      fail("ZIP文件不完整(缺少中央目录的结尾记录, 文件可能被截断)。"_gbk);
    }
    fail("不是ZIP格式的文件。"_gbk);
  }
  const std::uint8_t* end = &tail[at];
  const std::uint64_t end_offset = length - tail_size + at;
  const std::uint16_t disk = zip::Get16(end + 4);
  const std::uint16_t directory_disk = zip::Get16(end + 6);
  const std::uint16_t disk_entries = zip::Get16(end + 8);
  const std::uint16_t count = zip::Get16(end + 10);
  const std::uint32_t directory_size = zip::Get32(end + 12);
  const std::uint32_t directory_offset = zip::Get32(end + 16);
  if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    fail("ZIP64格式的文件不受支持。"_gbk);
  }
  if (disk != 0 || directory_disk != 0 || disk_entries != count) {
    fail("分卷的ZIP文件不受支持。"_gbk);
  }
  if (count > limits.max_entries) fail("ZIP文件的条目过多。"_gbk);
  if (directory_size > kMaxDirectoryBytes ||
      std::uint64_t{directory_offset} + directory_size > end_offset) {
    fail("ZIP文件的中央目录已损坏。"_gbk);
  }
  directory_offset_ = directory_offset;

  std::vector<std::uint8_t> directory(directory_size);
  if (!ReadAt(file, directory_offset, directory.data(), directory.size())) {
    fail("ZIP文件的中央目录已损坏。"_gbk);
  }
  entries_.reserve(count);
  std::size_t pos = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (directory.size() - pos < zip::kCentralHeaderSize ||
        zip::Get32(&directory[pos]) != zip::kCentralHeaderSignature) {
      fail("ZIP文件的中央目录已损坏。"_gbk);
    }
    const std::uint8_t* h = &directory[pos];
    const std::size_t name_size = zip::Get16(h + 28);
    const std::size_t extra_size = zip::Get16(h + 30);
    const std::size_t comment_size = zip::Get16(h + 32);
    const std::size_t record_size = zip::kCentralHeaderSize + name_size + extra_size + comment_size;
    if (directory.size() - pos < record_size) fail("ZIP文件的中央目录已损坏。"_gbk);
    ZipEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(h + zip::kCentralHeaderSize), name_size);
    const std::uint16_t flags = zip::Get16(h + 8);
    entry.method = zip::Get16(h + 10);
    entry.crc = zip::Get32(h + 16);
    entry.compressed_size = zip::Get32(h + 20);
    entry.size = zip::Get32(h + 24);
    entry.header_offset = zip::Get32(h + 42);
    if (entry.compressed_size == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
        entry.header_offset == 0xFFFFFFFF) {
      fail("ZIP64格式的文件不受支持。"_gbk);
    }
    if ((flags & zip::kEncryptedFlag) != 0) fail(PartCause(entry.name, "已加密, 无法读取。"_gbk));
    if (entry.method != zip::kStored && entry.method != zip::kDeflated) {
      fail(PartCause(entry.name, "的压缩方法不受支持。"_gbk));
    }
    if (entry.method == zip::kStored && entry.compressed_size != entry.size) {
      fail(PartCause(entry.name, "的大小记录不一致(数据已损坏)。"_gbk));
    }
    entries_.push_back(std::move(entry));
    pos += record_size;
  }
}

const ZipEntry* ZipReader::Find(std::string_view name) const {
  for (const ZipEntry& entry : entries_) {
    if (EqualIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

std::unique_ptr<ByteSource> ZipReader::Open(const ZipEntry& entry) {
  const auto fail = [&](std::string_view what) {
    throw WorkbookError(file_.path(), PartCause(entry.name, what));
  };
  if (entry.size > limits_.max_part_bytes) {
    std::string what;
    what += "解压后有"_gbk;
    what += std::to_string(entry.size);
    what += "字节, 超过上限"_gbk;
    what += std::to_string(limits_.max_part_bytes);
    what += "字节(可能是压缩炸弹)。"_gbk;
    fail(what);
  }
  std::array<std::uint8_t, zip::kLocalHeaderSize> header{};
  if (entry.header_offset + header.size() > directory_offset_ ||
      !ReadAt(file_, entry.header_offset, header.data(), header.size()) ||
      zip::Get32(header.data()) != zip::kLocalHeaderSignature) {
    fail("的本地文件头已损坏。"_gbk);
  }
  const std::uint64_t data_offset =
      entry.header_offset + header.size() + zip::Get16(&header[26]) + zip::Get16(&header[28]);
  if (data_offset + entry.compressed_size > directory_offset_) {
    fail("的数据超出了文件的范围(数据已损坏)。"_gbk);
  }
  return std::make_unique<EntrySource>(file_, entry, data_offset);
}

}  // namespace tavorin
