/*
 * Pins the byte layout of the zip records and the bounds of the little-endian cursor beneath such
 * layouts. Each record is filled with chosen values, written to an array of exactly its kSize and
 * compared as hex with a literal, then partly read back. Since the expected bytes are spelled out,
 * an error made alike in writing and reading still shows.
 */
#include "workbook/zip_format.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "base/little_endian.h"

namespace tavorin {
namespace {

// Gives two digits per byte, high half first, so 0x0A becomes "0a" and the text's length also
// checks the record's size.
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  std::string hex;
  for (const std::uint8_t b : bytes) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 0xF];
  }
  return hex;
}

// Each record's bytes in the order and widths of the format's documentation, least-significant
// byte first, and read back into the same fields.
TEST(ZipFormatTest, RecordsHaveTheDocumentedLayout) {
  zip::LocalFileHeader local;
  local.version_needed_to_extract = 0x0114;
  local.general_purpose_bit_flag = 0x0806;
  local.compression_method = 8;
  local.last_mod_file_time = 0x1234;
  local.last_mod_file_date = 0x5678;
  local.crc_32 = 0xA1B2C3D4;
  local.compressed_size = 0x01020304;
  local.uncompressed_size = 0x05060708;
  local.file_name_length = 0x090A;
  local.extra_field_length = 0x0B0C;
  std::array<std::uint8_t, zip::LocalFileHeader::kSize> local_bytes{};
  local.Write(local_bytes);
  // The first four bytes are the signature, which Write supplies, as no field above sets it.
  EXPECT_EQ(Hex(local_bytes),
            "504b0304"
            "1401"
            "0608"
            "0800"
            "3412"
            "7856"
            "d4c3b2a1"
            "04030201"
            "08070605"
            "0a09"
            "0c0b");
  const zip::LocalFileHeader local_read = zip::LocalFileHeader::Read(local_bytes);
  EXPECT_EQ(local_read.crc_32, local.crc_32);
  EXPECT_EQ(local_read.extra_field_length, local.extra_field_length);

  zip::CentralFileHeader central;
  central.version_made_by = 0x0314;
  central.file_comment_length = 0x0D0E;
  central.disk_number_start = 0x0F10;
  central.internal_file_attributes = 0x1112;
  central.external_file_attributes = 0x13141516;
  central.relative_offset_of_local_header = 0x1718191A;
  std::array<std::uint8_t, zip::CentralFileHeader::kSize> central_bytes{};
  central.Write(central_bytes);
  // The 52 zeros are the 26 bytes from the version needed to the extra field length; they are left
  // unset here, so their defaults must be zero.
  EXPECT_EQ(Hex(central_bytes),
            "504b0102"
            "1403" +
                std::string(52, '0') +
                "0e0d"
                "100f"
                "1211"
                "16151413"
                "1a191817");
  // This is the record's last field, at byte 42, so it reads correctly only if the widths before
  // it add up.
  EXPECT_EQ(zip::CentralFileHeader::Read(central_bytes).relative_offset_of_local_header,
            0x1718191Au);

  zip::EndOfCentralDirectory end;
  end.number_of_this_disk = 1;
  end.disk_with_start_of_central_directory = 2;
  end.entries_in_central_directory_on_this_disk = 3;
  end.entries_in_central_directory = 4;
  end.size_of_central_directory = 0x05000006;
  end.offset_of_start_of_central_directory = 0x07000008;
  end.zip_file_comment_length = 9;
  std::array<std::uint8_t, zip::EndOfCentralDirectory::kSize> end_bytes{};
  end.Write(end_bytes);
  EXPECT_EQ(Hex(end_bytes),
            "504b0506"
            "0100"
            "0200"
            "0300"
            "0400"
            "06000005"
            "08000007"
            "0900");
  EXPECT_EQ(zip::EndOfCentralDirectory::Read(end_bytes).zip_file_comment_length, 9);
}

TEST(LittleEndianTest, CursorStaysInsideItsBytes) {
  std::array<std::uint8_t, 5> bytes{};
  LittleEndianEncoder encoder(bytes);
  std::uint32_t wide = 0x01020304;
  std::uint16_t narrow = 0x0506;
  encoder.Code(wide);
  // Four of the five bytes are used, and a 16-bit value needs two: the call must throw and leave
  // the position at 4.
  EXPECT_THROW(encoder.Code(narrow), std::out_of_range);
  EXPECT_EQ(encoder.position(), 4u);
  LittleEndianDecoder decoder(bytes);
  // The bytes now begin 04 03 02 01. Decoding overwrites narrow with the first two, 0x0304, and
  // the pair at offset 2 gives 0x0102.
  decoder.Code(narrow);
  EXPECT_EQ(narrow, 0x0304);
  EXPECT_EQ(DecodeFixed16(bytes.data() + 2), 0x0102);
}

}  // namespace
}  // namespace tavorin
