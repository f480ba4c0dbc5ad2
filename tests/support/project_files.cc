/*
 * Builds database, device and configuration files as byte strings, and reads records and the next
 * index back out of a database. DatabaseBytes lays the header and records out by hand, while
 * ImportedDatabaseBytes runs NewDatabase over an in-memory file, so its result is what that class
 * writes. The Write functions store such bytes through the file system they are given.
 */
#include "support/project_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/project.h"
#include "base/little_endian.h"
#include "support/memory_file_system.h"
#include "tagdb/new_database.h"

namespace tavorin {

std::string DatabaseBytes(std::int32_t next_index, const std::vector<TagRecord>& records) {
  // Everything in the header but the signature and the next index stays zero. next_index is not
  // checked against the records, so a test can make them disagree.
  std::string bytes(kUserAreaOffset, '\0');
  std::memcpy(bytes.data(), kSignatureText.data(), kSignatureText.size());
  EncodeInt32(reinterpret_cast<std::uint8_t*>(bytes.data()) + kNextIndexOffset, next_index);
  for (const TagRecord& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.data()), TagRecord::kSize);
  }
  return bytes;
}

std::string ImportedDatabaseBytes(const std::vector<TagRecord>& tags) {
  MemoryFileSystem fs;
  // Without the root in place, Open would refuse to create the file and throw kBadPath.
  fs.AddDirectory("/");
  std::unique_ptr<File> file = fs.Open("/TAGNAME.DB", OpenMode::kCreateNew);
  NewDatabase database(*file, nullptr);
  // The loop copies each tag, so `tags` stays as it was whatever Append does with its argument.
  for (TagRecord tag : tags) database.Append(tag);
  database.Finish();
  file->Close();
  return *fs.FileBytes("/TAGNAME.DB");
}

void WriteImportedDatabase(FileSystem& fs, const std::string& path,
                           const std::vector<TagRecord>& tags) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReplace);
  file->Write(ImportedDatabaseBytes(tags));
  file->Close();
}

std::vector<TagRecord> UserRecords(const std::string& database) {
  std::vector<TagRecord> records;
  // Takes whole records only: two and a half records give two, and a string that ends within the
  // header gives none.
  for (std::size_t at = kUserAreaOffset; at + TagRecord::kSize <= database.size();
       at += TagRecord::kSize) {
    records.emplace_back();
    std::memcpy(records.back().data(), database.data() + at, TagRecord::kSize);
  }
  return records;
}

std::int32_t NextIndexOf(const std::string& database) {
  // All four bytes of the number must be there before they are decoded.
  if (database.size() < kNextIndexOffset + 4) {
    throw std::length_error("a database that ends before its nextIndex");
  }
  return DecodeInt32(reinterpret_cast<const std::uint8_t*>(database.data()) + kNextIndexOffset);
}

TagRecord MakeTag(TagType type, std::string_view name) {
  TagRecord r;
  ResetTagRecord(r);
  // Set after the reset, so that type and name override what it stored.
  r.SetInt(field::kType, static_cast<std::int32_t>(type));
  r.SetText(field::kName, name);
  return r;
}

std::array<std::uint8_t, kDeviceRecordSize> DeviceRecord(const Device& device, char padding) {
  if (device.name.size() > kDeviceNameBytes) {
    throw std::length_error("a device name longer than its record");
  }
  std::array<std::uint8_t, kDeviceRecordSize> record;
  record.fill(static_cast<std::uint8_t>(padding));
  EncodeInt32(record.data() + kDeviceKindOffset, device.kind);
  std::uint8_t* name = record.data() + kDeviceNameOffset;
  std::copy(device.name.begin(), device.name.end(), name);
  // A shorter name gets one zero and the padding stays behind it: "ab" with padding x gives a, b,
  // zero, x and so on. A name that fills the field has no terminator.
  if (device.name.size() < kDeviceNameBytes) name[device.name.size()] = '\0';
  return record;
}

std::string DeviceFileBytes(const std::vector<Device>& devices, const DeviceFileShape& shape) {
  std::string bytes(kDeviceRecordsOffset + devices.size() * kDeviceRecordSize, shape.padding);
  // Cut or filled to exactly kSignatureSize, so that the replace keeps the length and the offsets
  // after it hold.
  std::string signature(shape.signature.substr(0, kSignatureSize));
  signature.resize(kSignatureSize, '\0');
  bytes.replace(0, kSignatureSize, signature);
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  // A count given in the shape wins over the real number: 5 with two devices gives a header of 5
  // over two records.
  EncodeInt32(data + kDeviceCountOffset,
              shape.count.value_or(static_cast<std::int32_t>(devices.size())));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const auto record = DeviceRecord(devices[i], shape.padding);
    std::copy(record.begin(), record.end(), data + kDeviceRecordsOffset + i * kDeviceRecordSize);
  }
  return bytes;
}

void WriteDeviceFile(FileSystem& fs, const std::string& path, const std::vector<Device>& devices) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReplace);
  file->Write(DeviceFileBytes(devices));
  file->Close();
}

std::string ConfigFileBytes(std::string_view directory) {
  std::string bytes(kConfigFileSize, '\0');
  std::memcpy(bytes.data(), kSignatureText.data(), kSignatureText.size());
  // A longer directory is cut without an error; a shorter one is followed by the zeros of the
  // initial fill.
  const std::string_view name = directory.substr(0, kConfigPathFieldSize);
  std::copy(name.begin(), name.end(), bytes.begin() + kSignatureSize);
  return bytes;
}

}  // namespace tavorin
