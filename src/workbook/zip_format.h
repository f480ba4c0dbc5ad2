// The records of the zip container that its reader and writer share (docs/formats.md), each
// field named as the zip format's own documentation names it, in the order of the file.
#ifndef TAVORIN_WORKBOOK_ZIP_FORMAT_H_
#define TAVORIN_WORKBOOK_ZIP_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavorin::zip {

inline constexpr std::size_t kMaxCommentSize = 0xFFFF;
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;
inline constexpr std::uint16_t kVersionNeeded = 20;  // 2.0: deflate
inline constexpr std::uint16_t kEncryptedFlag = 1;
// Every entry is dated 1980-01-01 00:00, so that the same database gives the same file.
inline constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
inline constexpr std::uint16_t kDosTime = 0;
// A field at its largest: the value stands in the ZIP64 record, which is not read.
inline constexpr std::uint16_t kZip64Count = 0xFFFF;
inline constexpr std::uint32_t kZip64Value = 0xFFFFFFFF;

// Each record has its signature, its size without the texts that follow it, the fields, and
// Read (of exactly kSize bytes, the signature unchecked) and Write. Fields lists the fields once,
// for both.

// The local file header, before the file name, the extra field and the data of an entry.
struct LocalFileHeader {
  static constexpr std::uint32_t kSignature = 0x04034b50;
  static constexpr std::size_t kSize = 30;
  std::uint32_t signature = kSignature;
  std::uint16_t version_needed_to_extract = 0;
  std::uint16_t general_purpose_bit_flag = 0;
  std::uint16_t compression_method = 0;
  std::uint16_t last_mod_file_time = 0;
  std::uint16_t last_mod_file_date = 0;
  std::uint32_t crc_32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t file_name_length = 0;
  std::uint16_t extra_field_length = 0;

  template <typename Record, typename Code>
  static constexpr void Fields(Record& r, Code&& code) {
    code(r.signature), code(r.version_needed_to_extract), code(r.general_purpose_bit_flag);
    code(r.compression_method), code(r.last_mod_file_time), code(r.last_mod_file_date);
    code(r.crc_32), code(r.compressed_size), code(r.uncompressed_size);
    code(r.file_name_length), code(r.extra_field_length);
  }
  static LocalFileHeader Read(std::span<const std::uint8_t, kSize> bytes);
  void Write(std::span<std::uint8_t, kSize> bytes) const;
};

// The central directory's file header of an entry, before its file name, extra field and file
// comment.
struct CentralFileHeader {
  static constexpr std::uint32_t kSignature = 0x02014b50;
  static constexpr std::size_t kSize = 46;
  std::uint32_t signature = kSignature;
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed_to_extract = 0;
  std::uint16_t general_purpose_bit_flag = 0;
  std::uint16_t compression_method = 0;
  std::uint16_t last_mod_file_time = 0;
  std::uint16_t last_mod_file_date = 0;
  std::uint32_t crc_32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t file_name_length = 0;
  std::uint16_t extra_field_length = 0;
  std::uint16_t file_comment_length = 0;
  std::uint16_t disk_number_start = 0;
  std::uint16_t internal_file_attributes = 0;
  std::uint32_t external_file_attributes = 0;
  std::uint32_t relative_offset_of_local_header = 0;

  template <typename Record, typename Code>
  static constexpr void Fields(Record& r, Code&& code) {
    code(r.signature), code(r.version_made_by), code(r.version_needed_to_extract);
    code(r.general_purpose_bit_flag), code(r.compression_method), code(r.last_mod_file_time);
    code(r.last_mod_file_date), code(r.crc_32), code(r.compressed_size);
    code(r.uncompressed_size), code(r.file_name_length), code(r.extra_field_length);
    code(r.file_comment_length), code(r.disk_number_start), code(r.internal_file_attributes);
    code(r.external_file_attributes), code(r.relative_offset_of_local_header);
  }
  static CentralFileHeader Read(std::span<const std::uint8_t, kSize> bytes);
  void Write(std::span<std::uint8_t, kSize> bytes) const;
};

// The end of central directory record, the last record of the file but for its comment.
struct EndOfCentralDirectory {
  static constexpr std::uint32_t kSignature = 0x06054b50;
  static constexpr std::size_t kSize = 22;
  std::uint32_t signature = kSignature;
  std::uint16_t number_of_this_disk = 0;
  std::uint16_t disk_with_start_of_central_directory = 0;
  std::uint16_t entries_in_central_directory_on_this_disk = 0;
  std::uint16_t entries_in_central_directory = 0;
  std::uint32_t size_of_central_directory = 0;
  std::uint32_t offset_of_start_of_central_directory = 0;
  std::uint16_t zip_file_comment_length = 0;

  template <typename Record, typename Code>
  static constexpr void Fields(Record& r, Code&& code) {
    code(r.signature), code(r.number_of_this_disk), code(r.disk_with_start_of_central_directory);
    code(r.entries_in_central_directory_on_this_disk), code(r.entries_in_central_directory);
    code(r.size_of_central_directory), code(r.offset_of_start_of_central_directory);
    code(r.zip_file_comment_length);
  }
  static EndOfCentralDirectory Read(std::span<const std::uint8_t, kSize> bytes);
  void Write(std::span<std::uint8_t, kSize> bytes) const;
};

}  // namespace tavorin::zip

#endif  // TAVORIN_WORKBOOK_ZIP_FORMAT_H_
