// LoadDeviceTable on an arbitrary DEVICE.DRV: the table holds exactly the complete records that
// the count announces (at most 128), and each device is found by its name as the first device of
// that name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/little_endian.h"
#include "fuzz_checks.h"
#include "support/memory_file_system.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"

namespace tavorin {
namespace {

void Run(const std::string& file) {
  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.SetFile("/DEVICE.DRV", file);
  // Kept from one input to the next, so each load has to replace the count of the previous file.
  static DeviceTable table;
  LoadDeviceTable(fs, "/DEVICE.DRV", table);
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(*fs.FileBytes("/DEVICE.DRV") == file);

  SignatureBlock signature{};
  std::memcpy(signature.data(), file.data(), std::min(file.size(), signature.size()));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  std::int64_t expected = 0;
  // The count's four bytes must lie within the file before they are decoded below.
  if (file.size() >= kDeviceCountOffset + 4 && IsValidSignature(signature)) {
    // The sizes are unsigned, so a file shorter than the offset has to be handled before the
    // subtraction, which would wrap. The division drops a partial last record.
    const std::int64_t complete =
        file.size() < kDeviceRecordsOffset
            ? 0
            : static_cast<std::int64_t>((file.size() - kDeviceRecordsOffset) / kDeviceRecordSize);
    expected = std::int64_t{DecodeInt32(bytes + kDeviceCountOffset)};
    // The count is signed and may be anything: -1 gives 0, and 200 announced with 5 complete
    // records gives 5. Staying within `complete` also keeps the reads in the loop below inside the
    // file.
    expected =
        std::max<std::int64_t>(0, std::min({expected, std::int64_t{kDeviceSlots}, complete}));
  }
  FUZZ_CHECK(table.count() == expected);

  for (std::int64_t i = 0; i < expected; ++i) {
    const std::uint8_t* record = bytes + kDeviceRecordsOffset + i * kDeviceRecordSize;
    const char* name = reinterpret_cast<const char*>(record + kDeviceNameOffset);
    const void* nul = std::memchr(name, 0, kDeviceNameBytes);
    if (nul == nullptr) continue;  // never found by its name
    const std::string_view text(name, static_cast<const char*>(nul) - name);
    std::int32_t kind = DecodeInt32(record + kDeviceKindOffset);
    // An earlier device of the same name wins: with A of kind 7, B of kind 3 and A of kind 5,
    // looking up the third must give 7.
    for (std::int64_t j = 0; j < i; ++j) {
      const std::uint8_t* earlier = bytes + kDeviceRecordsOffset + j * kDeviceRecordSize;
      const char* earlier_name = reinterpret_cast<const char*>(earlier + kDeviceNameOffset);
      // The NUL is looked for first because the comparison reads earlier_name up to its NUL, which
      // could otherwise lie beyond the field.
      if (std::memchr(earlier_name, 0, kDeviceNameBytes) != nullptr && text == earlier_name) {
        kind = DecodeInt32(earlier + kDeviceKindOffset);
        break;
      }
    }
    const std::optional<std::int32_t> found = table.FindDeviceKind(text);
    FUZZ_CHECK(found.has_value() && *found == kind);
  }
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorin::Run(tavorin::Bytes(data, size));
  return 0;
}
