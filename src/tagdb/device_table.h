// The device table of DEVICE.DRV (layout: docs/formats.md, "DEVICE.DRV"): the devices that I/O
// tags name, of which the system reads only the kind and the name.
#ifndef TAVORIN_TAGDB_DEVICE_TABLE_H_
#define TAVORIN_TAGDB_DEVICE_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_services.h"

namespace tavorin {

inline constexpr int kDeviceSlots = 128;
inline constexpr std::size_t kDeviceRecordSize = 540;
inline constexpr std::uint64_t kDeviceCountOffset = 20;
inline constexpr std::uint64_t kDeviceRecordsOffset = 256;
inline constexpr std::size_t kDeviceKindOffset = 0;
inline constexpr std::size_t kDeviceNameOffset = 112;
// The name runs from its offset to its NUL, which must lie inside the record.
inline constexpr std::size_t kDeviceNameBytes = kDeviceRecordSize - kDeviceNameOffset;

// Up to kDeviceSlots devices, each kept as its kind and its name. A fixed array: loading and
// looking up allocate nothing.
class DeviceTable {
 public:
  // The kind of the first device whose name equals `name` byte for byte (the whole text up to its
  // NUL), or nullopt. Case-sensitive, no trimming; an empty name finds a device whose name is
  // empty. A device whose name has no NUL inside its record is never found.
  std::optional<std::int32_t> FindDeviceKind(std::string_view name) const;

  // Adds the device of a 540-byte record of DEVICE.DRV behind the others. False, and nothing
  // added, when the table is full.
  bool Add(std::span<const std::uint8_t, kDeviceRecordSize> record);

  int count() const { return count_; }
  // The name of device `i` (0 to count() - 1); empty for a device whose record holds no NUL.
  std::string_view Name(int i) const;
  void Clear() { count_ = 0; }

 private:
  struct Slot {
    std::int32_t kind;
    // The length of the name, or kNoName when the record holds no NUL behind the name's offset.
    std::uint16_t name_length;
    std::array<char, kDeviceNameBytes> name;
  };
  static constexpr std::uint16_t kNoName = 0xFFFF;

  std::array<Slot, kDeviceSlots> slots_;
  int count_ = 0;
};

// Fills `table` from the DEVICE.DRV at `path`. The file is opened read-only and never created: a
// missing file gives an empty table. A file whose signature is not valid gives an empty table.
// A count of 0 or below gives an empty table, one above kDeviceSlots uses the first kDeviceSlots
// records, and a file that ends before its count field or inside a record uses only the records
// that are complete. Throws FileError when the file exists but cannot be opened or read; the
// table is then empty.
void LoadDeviceTable(FileSystem& fs, const std::string& path, DeviceTable& table);

}  // namespace tavorin

#endif  // TAVORIN_TAGDB_DEVICE_TABLE_H_
