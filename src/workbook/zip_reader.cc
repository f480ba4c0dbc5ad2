#include "workbook/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/gbk.h"
#include "workbook/background_job.h"
#include "workbook/workbook_error.h"
#include "workbook/zip_format.h"

namespace tavorin {
namespace {

constexpr std::size_t kInputBytes = 64 * 1024;
// The inflated bytes of one step: as many as the XML reader takes at once.
constexpr std::size_t kStepBytes = 256 * 1024;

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
//
// A deflated entry is inflated one step ahead of the reading, in the background: while the
// caller takes the bytes of one step, the next is inflated (a part of one step, on the caller's
// thread). The file is read on the caller's
// thread only, between the steps.
class EntrySource final : public ByteSource {
 public:
  EntrySource(File& file, const ZipEntry& entry, std::uint64_t data_offset)
      : file_(file), entry_(entry), offset_(data_offset) {
    if (entry_.method == zip::kDeflated) {
      if (inflateInit2(&stream_.z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
      stream_.ready = true;
      input_.resize(kInputBytes);
      // A part of one step is inflated on the caller's thread: a thread costs more.
      if (entry_.size >= kStepBytes)
        inflater_ = std::make_unique<BackgroundJob>([this] { Step(); });
    }
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  }

  std::size_t Read(char* data, std::size_t size) override {
    if (entry_.method != zip::kDeflated) return ReadStored(data, size);
    while (taken_ == ready_.size()) {
      if (done_) return 0;
      NextStep();
    }
    const std::size_t n = std::min(size, ready_.size() - taken_);
    std::memcpy(data, ready_.data() + taken_, n);
    taken_ += n;
    return n;
  }

 private:
  struct Stream {
    z_stream z{};
    bool ready = false;
    ~Stream() {
      if (ready) inflateEnd(&z);
    }
  };

  [[noreturn]] void Fail(std::string_view what) {
    throw WorkbookError(file_.path(), PartCause(entry_.name, what));
  }

  std::size_t ReadStored(char* data, std::size_t size) {
    if (done_) return 0;
    const std::uint64_t left = entry_.size - produced_;
    if (size > left) size = static_cast<std::size_t>(left);
    if (!ReadAt(file_, offset_ + consumed_, data, size)) {
      Fail("的数据在文件结束前中断(文件不完整)。"_gbk);
    }
    consumed_ += size;
    produced_ += size;
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
    if (produced_ == entry_.size) {
      done_ = true;
      if (crc_ != entry_.crc) Fail("的CRC校验值不符(数据已损坏)。"_gbk);
    }
    return size;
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
    stream_.z.next_in = input_.data();
    stream_.z.avail_in = static_cast<uInt>(want);
    return true;
  }

  // Takes the step that was inflated ahead, checks it and starts the next one.
  void NextStep() {
    if (!stepping_) StartStep();  // the first step
    if (inflater_) inflater_->Wait();
    stepping_ = false;
    std::swap(ready_, step_output_);
    taken_ = 0;
    produced_ += ready_.size();
    if (step_corrupt_) Fail("的压缩数据已损坏。"_gbk);
    // A step that gave nothing with the input used up: the stream stops short of its end.
    if (ready_.empty() && !step_ended_ && consumed_ == entry_.compressed_size) {
      Fail("的压缩数据不完整。"_gbk);
    }
    // A step may inflate one byte more than the directory gives, which tells a longer part.
    if (produced_ > entry_.size) Fail("解压后比目录所记的长(可能是压缩炸弹)。"_gbk);
    if (step_ended_) {
      if (produced_ < entry_.size) Fail("解压后比目录所记的短(数据已损坏)。"_gbk);
      if (crc_ != entry_.crc) Fail("的CRC校验值不符(数据已损坏)。"_gbk);
      done_ = true;
      return;
    }
    StartStep();
  }

  void StartStep() {
    // With the input used up, inflate may still hold output that the step before had no room
    // for: the step is taken all the same.
    if (stream_.z.avail_in == 0) Refill();
    step_limit_ = entry_.size - produced_ + 1;
    stepping_ = true;
    if (inflater_) {
      inflater_->Start();
    } else {
      Step();
    }
  }

  // In the background: inflates the input into the step's output until the output is full, the
  // stream ends or inflate can go no further (Z_BUF_ERROR: the input is used up; inflate keeps
  // the bits it has taken and the output it had no room for, for the next step).
  void Step() {
    z_stream& z = stream_.z;
    step_output_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kStepBytes, step_limit_)));
    z.next_out = reinterpret_cast<Bytef*>(step_output_.data());
    z.avail_out = static_cast<uInt>(step_output_.size());
    while (z.avail_out > 0) {
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        step_ended_ = true;
        break;
      }
      if (status == Z_BUF_ERROR && z.avail_in == 0) break;
      if (status != Z_OK) {
        step_corrupt_ = true;
        break;
      }
    }
    step_output_.resize(step_output_.size() - z.avail_out);
    crc_ =
        static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(step_output_.data()),
                                         static_cast<uInt>(step_output_.size())));
  }

  File& file_;
  ZipEntry entry_;
  std::uint64_t offset_;
  std::uint64_t consumed_ = 0;  // compressed bytes read
  std::uint64_t produced_ = 0;  // bytes handed on, or taken as steps
  std::uint32_t crc_ = 0;
  bool done_ = false;

  // The inflating: the step's fields are the background job's between StartStep and its Wait.
  Stream stream_;
  std::vector<Bytef> input_;
  std::uint64_t step_limit_ = 0;
  std::vector<char> step_output_;
  bool step_ended_ = false;
  bool step_corrupt_ = false;
  bool stepping_ = false;
  std::vector<char> ready_;  // the step being read
  std::size_t taken_ = 0;
  std::unique_ptr<BackgroundJob> inflater_;  // last: it ends before what it uses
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
  // Each entry's local header and data lie apart from every other's: entries that share them
  // would have the same bytes inflated over and over.
  std::uint64_t total = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // offset, least end
  spans.reserve(entries_.size());
  for (const ZipEntry& entry : entries_) {
    total += entry.size;
    spans.emplace_back(entry.header_offset, entry.header_offset + zip::kLocalHeaderSize +
                                                entry.name.size() + entry.compressed_size);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) fail("ZIP文件的条目相互重叠(数据已损坏)。"_gbk);
  }
  if (total > limits.max_total_bytes) {
    fail(Cat({"ZIP文件解压后共有"_gbk, std::to_string(total), "字节, 超过上限"_gbk,
              std::to_string(limits.max_total_bytes), "字节(可能是压缩炸弹)。"_gbk}));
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
