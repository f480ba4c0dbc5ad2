/*
 * Loads the device table from its file and finds a device's kind by its name. LoadDeviceTable
 * clears the table and opens the file, ReadDevices checks the signature and walks the fixed-size
 * records, and Add keeps the kind and name of each. Lookups then use the table alone, without the
 * file.
 */
#include "tagdb/device_table.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "base/short_text.h"
#include "tagdb/database.h"

namespace tavorin {

std::optional<std::int32_t> DeviceTable::FindDeviceKind(std::string_view name) const {
  for (int i = 0; i < count_; ++i) {
    const Slot& slot = slots_[i];
    // The kNoName test must stay: a searched name of 65535 bytes would otherwise equal the marker
    // and be compared far past the 428 bytes of slot.name.
    if (slot.name_length == kNoName || slot.name_length != name.size()) continue;
    if (SameText(name, std::string_view(slot.name.data(), slot.name_length))) return slot.kind;
  }
  return std::nullopt;
}

std::string_view DeviceTable::Name(int i) const {
  const Slot& slot = slots_[static_cast<std::size_t>(i)];
  if (slot.name_length == kNoName) return {};
  return std::string_view(slot.name.data(), slot.name_length);
}

bool DeviceTable::Add(std::span<const std::uint8_t, kDeviceRecordSize> record) {
  if (count_ >= kDeviceSlots) return false;
  Slot& slot = slots_[count_++];
  slot.kind = DecodeInt32(record.data() + kDeviceKindOffset);
  const std::uint8_t* name = record.data() + kDeviceNameOffset;
  // The search stops at the record's end, so a name found is at most 427 bytes long and fits the
  // slot.
  const void* nul = std::memchr(name, 0, kDeviceNameBytes);
  if (nul == nullptr) {
    slot.name_length = kNoName;
  } else {
    slot.name_length = static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(nul) - name);
    std::memcpy(slot.name.data(), name, slot.name_length);
  }
  return true;
}

namespace {

void ReadDevices(File& file, DeviceTable& table) {
  if (!HasValidSignature(file)) return;
  std::uint8_t count_bytes[4];
  file.Seek(kDeviceCountOffset);
  if (file.Read(count_bytes, sizeof count_bytes) < sizeof count_bytes) return;
  const int count = std::min(DecodeInt32(count_bytes), kDeviceSlots);
  std::array<std::uint8_t, kDeviceRecordSize> record;
  for (int i = 0; i < count; ++i) {
    file.Seek(kDeviceRecordsOffset + static_cast<std::uint64_t>(i) * kDeviceRecordSize);
    if (file.Read(record.data(), record.size()) < record.size()) return;
    // The result can be ignored: the table was cleared before and count is at most kDeviceSlots.
    table.Add(record);
  }
}

}  // namespace

void LoadDeviceTable(FileSystem& fs, const std::string& path, DeviceTable& table) {
  table.Clear();
  std::unique_ptr<File> file;
  try {
    file = fs.Open(path, OpenMode::kReadOnly);
  } catch (const FileError& error) {
    if (error.cause() == FileCause::kNotFound) return;
    throw;
  }
  try {
    ReadDevices(*file, table);
    file->Close();
  } catch (const FileError&) {
    // Drops the devices added before the failure, so a caller that catches the error does not go
    // on with half a table.
    table.Clear();
    throw;
  }
}

}  // namespace tavorin
