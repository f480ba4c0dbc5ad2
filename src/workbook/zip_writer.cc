#include "workbook/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "base/crc32.h"
#include "base/gbk.h"
#include "workbook/background_job.h"
#include "workbook/workbook_error.h"
#include "workbook/zip_format.h"

namespace tavorin {
namespace {

// An entry is deflated in pieces of up to this size, each from the last kDictionaryBytes of the
// piece before: the same pieces whatever the number of threads, so the same bytes.
constexpr std::size_t kDictionaryBytes = 32 * 1024;  // the whole window of deflate
constexpr std::size_t kOutputBytes = 64 * 1024;
constexpr unsigned kMaxDeflaters = 4;
// Level 1: the sheets are repetitive markup that the fastest level already packs about 10 to 1.
constexpr int kLevel = 1;
constexpr std::uint64_t kMaxSize = 0xFFFFFFFF;  // no ZIP64

// The zip in `file` has grown past kMaxSize.
[[noreturn]] void FailTooLarge(const File& file) {
  throw WorkbookError(file.path(), "工作簿超过4 GiB, 无法写出。"_gbk);
}

// Sets the fields that the local and the central file header of a deflated entry share.
template <typename Entry, typename Header>
void SetEntryFields(const Entry& entry, Header& header) {
  header.version_needed_to_extract = zip::kVersionNeeded;
  header.compression_method = zip::kDeflated;
  header.last_mod_file_time = zip::kDosTime;
  header.last_mod_file_date = zip::kDosDate;
  header.crc_32 = entry.crc;
  header.compressed_size = entry.compressed_size;
  header.uncompressed_size = entry.size;
  header.file_name_length = static_cast<std::uint16_t>(entry.name.size());
}

}  // namespace

// Deflates one piece at a time in the background. Between Start and Wait the piece, its
// dictionary and the output are the job's.
class ZipWriter::Deflater {
 public:
  Deflater() {
    if (deflateInit2(&stream_.z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();
    }
    stream_.ready = true;
  }

  // Starts deflating `piece` after `dictionary`: ended on a byte boundary, or as the end of the
  // entry's stream when `last`. With `here`, the piece is deflated on the caller's thread.
  void Start(bool last, bool here) {
    last_ = last;
    started = true;
    if (here) {
      Deflate();
    } else {
      job_.Start();
    }
  }

  // Waits until the piece is deflated.
  void Wait() { job_.Wait(); }

  std::string dictionary;  // the bytes of the entry before the piece, or none
  Piece piece;             // the bytes to deflate
  // What came of them: the first output_size bytes of output, which has room for
  // output_capacity (grown without filling it first).
  std::unique_ptr<std::uint8_t[]> output;
  std::size_t output_size = 0;
  std::size_t output_capacity = 0;
  std::uint32_t crc = 0;  // the piece's CRC-32
  bool started = false;   // a piece was started and its output not yet taken

 private:
  struct Stream {
    z_stream z{};
    bool ready = false;
    ~Stream() {
      if (ready) deflateEnd(&z);
    }
  };

  void Deflate() {
    z_stream& z = stream_.z;
    const auto* piece_bytes = reinterpret_cast<const Bytef*>(piece.bytes.get());
    crc = Crc32(0, piece_bytes, piece.size);
    deflateReset(&z);
    if (!dictionary.empty()) {
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size()));
    }
    z.next_in = const_cast<Bytef*>(piece_bytes);
    z.avail_in = static_cast<uInt>(piece.size);
    output_size = 0;
    for (;;) {
      if (output_capacity - output_size < kOutputBytes) {
        const std::size_t capacity = std::max(2 * output_capacity, output_size + kOutputBytes);
        auto more = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (output_size > 0) std::memcpy(more.get(), output.get(), output_size);
        output = std::move(more);
        output_capacity = capacity;
      }
      z.next_out = output.get() + output_size;
      z.avail_out = static_cast<uInt>(kOutputBytes);
      const int status = deflate(&z, last_ ? Z_FINISH : Z_SYNC_FLUSH);
      output_size += kOutputBytes - z.avail_out;
      if (last_ ? status == Z_STREAM_END : z.avail_out != 0) break;
    }
  }

  Stream stream_;
  bool last_ = false;
  BackgroundJob job_{[this] { Deflate(); }};  // last: it ends before what it uses
};

ZipWriter::ZipWriter(File& file, unsigned threads) : file_(file) {
  if (threads == 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = std::clamp(cores > 1 ? cores - 1 : 1, 1u, kMaxDeflaters);
  }
  deflaters_.resize(threads);
}

void ZipWriter::Piece::Reserve(std::size_t new_capacity) {
  if (capacity >= new_capacity) return;
  auto more = std::make_unique_for_overwrite<char[]>(new_capacity);
  if (size > 0) std::memcpy(more.get(), bytes.get(), size);
  bytes = std::move(more);
  capacity = new_capacity;
}

ZipWriter::Deflater& ZipWriter::DeflaterAt(std::size_t index) {
  if (deflaters_[index] == nullptr) deflaters_[index] = std::make_unique<Deflater>();
  return *deflaters_[index];
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Emit(const std::uint8_t* data, std::size_t size) {
  file_.Write(data, size);
  position_ += size;
}

void ZipWriter::BeginEntry(std::string_view name) {
  if (position_ > kMaxSize) FailTooLarge(file_);
  entries_.push_back({std::string(name), 0, 0, 0, static_cast<std::uint32_t>(position_)});
  const auto header = LocalHeaderBytes(entries_.back());
  Emit(header.data(), header.size());
  Emit(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  entry_size_ = 0;
  entry_compressed_ = 0;
  entry_crc_ = 0;
  dictionary_.clear();
  next_ = 0;  // every deflater is idle: a part of one piece takes the first, as the one before
}

void ZipWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Pieces are filled to kPieceBytes.
    const std::size_t free = pending_.size < kPieceBytes ? kPieceBytes - pending_.size : 0;
    const std::size_t size = std::min(bytes.size(), free > 0 ? free : kPieceBytes);
    char* const out = Room(size);
    std::memcpy(out, bytes.data(), size);
    Taken(out + size);
    bytes.remove_prefix(size);
  }
}

char* ZipWriter::MoreRoom(std::size_t size) {
  if (pending_.size > 0 && pending_.size + size > kPieceBytes) Hand(false);
  pending_.Reserve(std::max(kPieceBytes, pending_.size + size));
  return pending_.bytes.get() + pending_.size;
}

void ZipWriter::Collect(Deflater& deflater) {
  deflater.Wait();
  if (!deflater.started) return;
  Emit(deflater.output.get(), deflater.output_size);
  entry_compressed_ += deflater.output_size;
  entry_crc_ = static_cast<std::uint32_t>(
      crc32_combine(entry_crc_, deflater.crc, static_cast<z_off_t>(deflater.piece.size)));
  deflater.started = false;
}

void ZipWriter::Hand(bool last) {
  // The pieces go to the deflaters in turn, so the one whose turn it is holds the oldest piece.
  Deflater& deflater = DeflaterAt(next_);
  next_ = (next_ + 1) % deflaters_.size();
  Collect(deflater);
  entry_size_ += pending_.size;
  if (entry_size_ > kMaxSize) {
    throw WorkbookError(file_.path(), "工作簿的部件超过4 GiB, 无法写出。"_gbk);
  }
  deflater.dictionary.assign(dictionary_);
  std::swap(pending_, deflater.piece);
  pending_.size = 0;
  const std::string_view piece(deflater.piece.bytes.get(), deflater.piece.size);
  dictionary_.assign(piece.substr(piece.size() - std::min(piece.size(), kDictionaryBytes)));
  // A part of one piece is deflated here: the round trip to a thread costs more than it saves.
  deflater.Start(last, last && piece.size() == entry_size_);
}

void ZipWriter::EndEntry() {
  Hand(true);
  for (std::size_t i = 0; i < deflaters_.size(); ++i) {
    if (deflaters_[next_] != nullptr) Collect(*deflaters_[next_]);
    next_ = (next_ + 1) % deflaters_.size();
  }
  if (entry_compressed_ > kMaxSize || position_ > kMaxSize) FailTooLarge(file_);
  Entry& entry = entries_.back();
  entry.crc = entry_crc_;
  entry.size = static_cast<std::uint32_t>(entry_size_);
  entry.compressed_size = static_cast<std::uint32_t>(entry_compressed_);
  const auto header = LocalHeaderBytes(entry);
  file_.Seek(entry.header_offset);
  file_.Write(header.data(), header.size());
  file_.Seek(position_);
}

// The local file header of `entry`: before its data, with the CRC-32 and the sizes still 0, and
// again when they are known.
std::array<std::uint8_t, zip::LocalFileHeader::kSize> ZipWriter::LocalHeaderBytes(
    const Entry& entry) {
  zip::LocalFileHeader header;
  SetEntryFields(entry, header);
  std::array<std::uint8_t, zip::LocalFileHeader::kSize> bytes{};
  header.Write(bytes);
  return bytes;
}

void ZipWriter::Finish() {
  const std::uint64_t directory_offset = position_;
  std::array<std::uint8_t, zip::CentralFileHeader::kSize> bytes{};
  for (const Entry& entry : entries_) {
    zip::CentralFileHeader header;
    header.version_made_by = zip::kVersionNeeded;  // host 0, 2.0
    SetEntryFields(entry, header);
    header.relative_offset_of_local_header = entry.header_offset;
    header.Write(bytes);
    Emit(bytes.data(), bytes.size());
    Emit(reinterpret_cast<const std::uint8_t*>(entry.name.data()), entry.name.size());
  }
  if (position_ > kMaxSize) FailTooLarge(file_);
  zip::EndOfCentralDirectory end;
  end.entries_in_central_directory_on_this_disk = static_cast<std::uint16_t>(entries_.size());
  end.entries_in_central_directory = static_cast<std::uint16_t>(entries_.size());
  end.size_of_central_directory = static_cast<std::uint32_t>(position_ - directory_offset);
  end.offset_of_start_of_central_directory = static_cast<std::uint32_t>(directory_offset);
  std::array<std::uint8_t, zip::EndOfCentralDirectory::kSize> end_bytes{};
  end.Write(end_bytes);
  Emit(end_bytes.data(), end_bytes.size());
}

}  // namespace tavorin
