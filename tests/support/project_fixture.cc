/*
 * Builds database and device file images as strings and cuts a database image back into records.
 * Each image starts as zeros, and the known fields are then written over them, so a byte not set
 * on purpose is zero. Records passed to DatabaseBytes come back from UserRecords with the same
 * bytes and in the same order.
 */
#include "support/project_fixture.h"

#include <cstring>

#include "tagdb/coding.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"

namespace tavorin {

std::string DatabaseBytes(std::int32_t next_index, const std::vector<TagRecord>& records) {
  std::string bytes(kUserAreaOffset, '\0');
  std::memcpy(bytes.data(), kSignatureText.data(), kSignatureText.size());
  EncodeInt32(reinterpret_cast<std::uint8_t*>(bytes.data()) + kNextIndexOffset, next_index);
  for (const TagRecord& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.data()), TagRecord::kSize);
  }
  return bytes;
}

std::string DeviceFileBytes(const std::vector<std::pair<std::int32_t, std::string_view>>& devices) {
  // The string has its full size from the start, so `p` stays valid: nothing below makes it grow.
  std::string bytes(kDeviceRecordsOffset + devices.size() * kDeviceRecordSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  std::memcpy(p, kSignatureText.data(), kSignatureText.size());
  EncodeInt32(p + kDeviceCountOffset, static_cast<std::int32_t>(devices.size()));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    std::uint8_t* record = p + kDeviceRecordsOffset + i * kDeviceRecordSize;
    EncodeInt32(record + kDeviceKindOffset, devices[i].first);
    // No terminator is written; a name shorter than its space is ended by the zeros already there.
    std::memcpy(record + kDeviceNameOffset, devices[i].second.data(), devices[i].second.size());
  }
  return bytes;
}

TagRecord MakeTag(TagType type, std::string_view name) {
  TagRecord r;
  ResetTagRecord(r);
  r.SetInt(field::kType, static_cast<std::int32_t>(type));
  r.SetText(field::kName, name);
  return r;
}

std::vector<TagRecord> UserRecords(const std::string& database) {
  std::vector<TagRecord> records;
  // The bound tests the end of the record, so an incomplete last record is left out.
  for (std::size_t at = kUserAreaOffset; at + TagRecord::kSize <= database.size();
       at += TagRecord::kSize) {
    records.emplace_back();
    std::memcpy(records.back().data(), database.data() + at, TagRecord::kSize);
  }
  return records;
}

}  // namespace tavorin
