#include "workbook/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/crc32.h"
#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/message.h"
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
  return Message("部件%1%2"_gbk, {name, what});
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
    crc_ = 0;
  }

  std::size_t Read(char* data, std::size_t size) override {
    if (entry_.method != zip::kDeflated) return ReadStored(data, size);
    while (taken_ == ready_.size) {
      if (done_) return 0;
      NextStep();
    }
    const std::size_t n = std::min(size, ready_.size - taken_);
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
  // The output of a step: its bytes are inflate's to write, never cleared beforehand.
  struct StepBytes {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Room for `n` bytes, which the step writes; what it held is dropped.
    void Resize(std::size_t n) {
      if (n > capacity) {
        bytes = std::make_unique_for_overwrite<char[]>(n);
        capacity = n;
      }
      size = n;
    }
    char* data() { return bytes.get(); }
    bool empty() const { return size == 0; }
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
    crc_ = Crc32(crc_, data, size);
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
    produced_ += ready_.size;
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
    step_output_.Resize(static_cast<std::size_t>(std::min<std::uint64_t>(kStepBytes, step_limit_)));
    z.next_out = reinterpret_cast<Bytef*>(step_output_.data());
    z.avail_out = static_cast<uInt>(step_output_.size);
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
    step_output_.size -= z.avail_out;
    crc_ = Crc32(crc_, step_output_.data(), step_output_.size);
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
  StepBytes step_output_;
  bool step_ended_ = false;
  bool step_corrupt_ = false;
  bool stepping_ = false;
  StepBytes ready_;  // the step being read
  std::size_t taken_ = 0;
  std::unique_ptr<BackgroundJob> inflater_;  // last: it ends before what it uses
};

}  // namespace

namespace {

[[noreturn]] void Fail(const File& file, std::string_view cause) {
  throw WorkbookError(file.path(), cause);
}

// The end of central directory record and where it stands in the file.
struct EndRecord {
  zip::EndOfCentralDirectory record;
  std::uint64_t offset = 0;
};

// The end record: the last signature in the tail whose comment reaches the end of the file.
EndRecord FindEnd(File& file) {
  using zip::EndOfCentralDirectory;
  const std::uint64_t length = file.Length();
  if (length < EndOfCentralDirectory::kSize) Fail(file, "不是ZIP格式的文件(文件过短)。"_gbk);
  const std::size_t tail_size = static_cast<std::size_t>(
      std::min<std::uint64_t>(length, EndOfCentralDirectory::kSize + zip::kMaxCommentSize));
  std::vector<std::uint8_t> tail(tail_size);
  if (!ReadAt(file, length - tail_size, tail.data(), tail_size)) {
    Fail(file, "不是ZIP格式的文件。"_gbk);
  }
  std::size_t at = tail_size - EndOfCentralDirectory::kSize + 1;
  while (at-- > 0) {
    if (DecodeFixed32(&tail[at]) != EndOfCentralDirectory::kSignature) continue;
    const auto record = EndOfCentralDirectory::Read(
        std::span(tail).subspan(at).first<EndOfCentralDirectory::kSize>());
    if (at + EndOfCentralDirectory::kSize + record.zip_file_comment_length == tail_size) {
      return {record, length - tail_size + at};
    }
  }
  // A local header at the start but no end record: the file was cut.
  std::array<std::uint8_t, 4> head{};
  if (ReadAt(file, 0, head.data(), head.size()) &&
      DecodeFixed32(head.data()) == zip::LocalFileHeader::kSignature) {
    Fail(file, "ZIP文件不完整(缺少中央目录的结尾记录, 文件可能被截断)。"_gbk);
  }
  Fail(file, "不是ZIP格式的文件。"_gbk);
}

// Refuses what the end record tells of an archive outside the subset that is read.
void CheckEnd(const File& file, const EndRecord& end, const ZipLimits& limits) {
  const zip::EndOfCentralDirectory& record = end.record;
  if (record.entries_in_central_directory == zip::kZip64Count ||
      record.size_of_central_directory == zip::kZip64Value ||
      record.offset_of_start_of_central_directory == zip::kZip64Value) {
    Fail(file, "ZIP64格式的文件不受支持。"_gbk);
  }
  if (record.number_of_this_disk != 0 || record.disk_with_start_of_central_directory != 0 ||
      record.entries_in_central_directory_on_this_disk != record.entries_in_central_directory) {
    Fail(file, "分卷的ZIP文件不受支持。"_gbk);
  }
  if (record.entries_in_central_directory > limits.max_entries) {
    Fail(file, "ZIP文件的条目过多。"_gbk);
  }
  if (record.size_of_central_directory > kMaxDirectoryBytes ||
      std::uint64_t{record.offset_of_start_of_central_directory} +
              record.size_of_central_directory >
          end.offset) {
    Fail(file, "ZIP文件的中央目录已损坏。"_gbk);
  }
}

// The entry whose central file header starts at `pos` of `directory`; moves `pos` past it.
ZipEntry ParseEntry(const File& file, std::span<const std::uint8_t> directory, std::size_t& pos) {
  using zip::CentralFileHeader;
  const std::span<const std::uint8_t> rest = directory.subspan(pos);
  if (rest.size() < CentralFileHeader::kSize) Fail(file, "ZIP文件的中央目录已损坏。"_gbk);
  const auto header = CentralFileHeader::Read(rest.first<CentralFileHeader::kSize>());
  if (header.signature != CentralFileHeader::kSignature) {
    Fail(file, "ZIP文件的中央目录已损坏。"_gbk);
  }
  const std::size_t record_size = CentralFileHeader::kSize + header.file_name_length +
                                  header.extra_field_length + header.file_comment_length;
  if (rest.size() < record_size) Fail(file, "ZIP文件的中央目录已损坏。"_gbk);
  ZipEntry entry;
  entry.name.assign(reinterpret_cast<const char*>(rest.data() + CentralFileHeader::kSize),
                    header.file_name_length);
  entry.method = header.compression_method;
  entry.crc = header.crc_32;
  entry.compressed_size = header.compressed_size;
  entry.size = header.uncompressed_size;
  entry.header_offset = header.relative_offset_of_local_header;
  if (header.compressed_size == zip::kZip64Value || header.uncompressed_size == zip::kZip64Value ||
      header.relative_offset_of_local_header == zip::kZip64Value) {
    Fail(file, "ZIP64格式的文件不受支持。"_gbk);
  }
  if ((header.general_purpose_bit_flag & zip::kEncryptedFlag) != 0) {
    Fail(file, PartCause(entry.name, "已加密, 无法读取。"_gbk));
  }
  if (entry.method != zip::kStored && entry.method != zip::kDeflated) {
    Fail(file, PartCause(entry.name, "的压缩方法不受支持。"_gbk));
  }
  if (entry.method == zip::kStored && entry.compressed_size != entry.size) {
    Fail(file, PartCause(entry.name, "的大小记录不一致(数据已损坏)。"_gbk));
  }
  pos += record_size;
  return entry;
}

// Each entry's local header and data lie apart from every other's (entries that share them would
// have the same bytes inflated over and over), and all of them together inflate to no more than
// the limit.
void CheckEntriesApart(const File& file, const std::vector<ZipEntry>& entries,
                       const ZipLimits& limits) {
  std::uint64_t total = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // offset, least end
  spans.reserve(entries.size());
  for (const ZipEntry& entry : entries) {
    total += entry.size;
    spans.emplace_back(entry.header_offset, entry.header_offset + zip::LocalFileHeader::kSize +
                                                entry.name.size() + entry.compressed_size);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      Fail(file, "ZIP文件的条目相互重叠(数据已损坏)。"_gbk);
    }
  }
  if (total > limits.max_total_bytes) {
    Fail(file, Message("ZIP文件解压后共有%1字节, 超过上限%2字节(可能是压缩炸弹)。"_gbk,
                       {std::to_string(total), std::to_string(limits.max_total_bytes)}));
  }
}

}  // namespace

ZipReader::ZipReader(File& file, const ZipLimits& limits) : file_(file), limits_(limits) {
  const EndRecord end = FindEnd(file);
  CheckEnd(file, end, limits);
  directory_offset_ = end.record.offset_of_start_of_central_directory;
  std::vector<std::uint8_t> directory(end.record.size_of_central_directory);
  if (!ReadAt(file, directory_offset_, directory.data(), directory.size())) {
    Fail(file, "ZIP文件的中央目录已损坏。"_gbk);
  }
  entries_.reserve(end.record.entries_in_central_directory);
  std::size_t pos = 0;
  for (std::uint16_t i = 0; i < end.record.entries_in_central_directory; ++i) {
    entries_.push_back(ParseEntry(file, directory, pos));
  }
  CheckEntriesApart(file, entries_, limits);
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
    fail(Message("解压后有%1字节, 超过上限%2字节(可能是压缩炸弹)。"_gbk,
                 {std::to_string(entry.size), std::to_string(limits_.max_part_bytes)}));
  }
  using zip::LocalFileHeader;
  std::array<std::uint8_t, LocalFileHeader::kSize> bytes{};
  if (entry.header_offset + bytes.size() > directory_offset_ ||
      !ReadAt(file_, entry.header_offset, bytes.data(), bytes.size())) {
    fail("的本地文件头已损坏。"_gbk);
  }
  const LocalFileHeader header = LocalFileHeader::Read(bytes);
  if (header.signature != LocalFileHeader::kSignature) fail("的本地文件头已损坏。"_gbk);
  const std::uint64_t data_offset =
      entry.header_offset + bytes.size() + header.file_name_length + header.extra_field_length;
  if (data_offset + entry.compressed_size > directory_offset_) {
    fail("的数据超出了文件的范围(数据已损坏)。"_gbk);
  }
  return std::make_unique<EntrySource>(file_, entry, data_offset);
}

}  // namespace tavorin
