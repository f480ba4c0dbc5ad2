/*
 * Turns the zip records into their little-endian bytes and back. Each record's Fields drives the
 * reading, the writing and the size check, so the order it lists is the order in the file.
 */
#include "workbook/zip_format.h"

#include "base/little_endian.h"

namespace tavorin::zip {
namespace {

template <typename Record>
Record ReadRecord(std::span<const std::uint8_t, Record::kSize> bytes) {
  Record record;
  LittleEndianDecoder decoder(bytes);
  // Field by field, since the file has no padding: crc_32 of a local header starts at byte 14,
  // where the struct would align it to 16.
  Record::Fields(record, [&](auto& field) { decoder.Code(field); });
  return record;
}

// Works on a copy, so the encoder gets non-const fields although the callers' Write is const.
template <typename Record>
void WriteRecord(Record record, std::span<std::uint8_t, Record::kSize> bytes) {
  LittleEndianEncoder encoder(bytes);
  Record::Fields(record, [&](auto& field) { encoder.Code(field); });
}

// The bytes of a record's fields, which must be its size.
template <typename Record>
constexpr std::size_t FieldBytes() {
  Record record;
  std::size_t bytes = 0;
  Record::Fields(record, [&](auto& field) { bytes += sizeof field; });
  return bytes;
}
// A field missing from Fields stops the build here: 4 + 5*2 + 3*4 + 2*2 = 30. Swapped fields would
// pass, as only the sum is compared.
static_assert(FieldBytes<LocalFileHeader>() == LocalFileHeader::kSize);
static_assert(FieldBytes<CentralFileHeader>() == CentralFileHeader::kSize);
static_assert(FieldBytes<EndOfCentralDirectory>() == EndOfCentralDirectory::kSize);

}  // namespace

LocalFileHeader LocalFileHeader::Read(std::span<const std::uint8_t, kSize> bytes) {
  return ReadRecord<LocalFileHeader>(bytes);
}
void LocalFileHeader::Write(std::span<std::uint8_t, kSize> bytes) const {
  WriteRecord(*this, bytes);
}

CentralFileHeader CentralFileHeader::Read(std::span<const std::uint8_t, kSize> bytes) {
  return ReadRecord<CentralFileHeader>(bytes);
}
void CentralFileHeader::Write(std::span<std::uint8_t, kSize> bytes) const {
  WriteRecord(*this, bytes);
}

EndOfCentralDirectory EndOfCentralDirectory::Read(std::span<const std::uint8_t, kSize> bytes) {
  return ReadRecord<EndOfCentralDirectory>(bytes);
}
void EndOfCentralDirectory::Write(std::span<std::uint8_t, kSize> bytes) const {
  WriteRecord(*this, bytes);
}

}  // namespace tavorin::zip
