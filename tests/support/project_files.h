// The bytes of a project's files, made in code: TAGNAME.DB, DEVICE.DRV and TAVORIN.CFG, for the
// tests, the fuzz targets, the benchmark and the example maker.
#ifndef TAVORIN_TESTS_SUPPORT_PROJECT_FILES_H_
#define TAVORIN_TESTS_SUPPORT_PROJECT_FILES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// The bytes of a database: a header with `next_index`, an empty system area, and `records` as
// the user records.
std::string DatabaseBytes(std::int32_t next_index, const std::vector<TagRecord>& records);

// The bytes of the TAGNAME.DB that the import writes for `tags`: the new database with `tags` in
// order, each given its id.
std::string ImportedDatabaseBytes(const std::vector<TagRecord>& tags);

// Writes that TAGNAME.DB to `path`, replacing the file. Throws FileError.
void WriteImportedDatabase(FileSystem& fs, const std::string& path,
                           const std::vector<TagRecord>& tags);

// The user records of a database file (header and system area skipped).
std::vector<TagRecord> UserRecords(const std::string& database);

// The nextIndex field of a database file's header. Throws std::length_error for a file that ends
// before the field does.
std::int32_t NextIndexOf(const std::string& database);

// A record fresh from the reset, of `type`, named `name`.
TagRecord MakeTag(TagType type, std::string_view name);

// One device of DEVICE.DRV as the system reads it: its kind and its GBK name.
struct Device {
  std::int32_t kind;
  std::string_view name;
};

// How DeviceFileBytes fills what a device table does not hold, for files that a reader has to
// cope with.
struct DeviceFileShape {
  // The count field; the number of devices when not given.
  std::optional<std::int32_t> count;
  // The text of the signature block, padded with zero bytes to its 20 bytes.
  std::string_view signature = kSignatureText;
  // Every byte that is neither signature, count, kind, name nor the name's NUL.
  char padding = '\0';
};

// One record of DEVICE.DRV: the kind, the name and its NUL (left out when the name fills the
// record to its end), `padding` elsewhere. Throws std::length_error for a name longer than
// kDeviceNameBytes.
std::array<std::uint8_t, kDeviceRecordSize> DeviceRecord(const Device& device, char padding = '\0');

// The bytes of a DEVICE.DRV holding `devices` in order.
std::string DeviceFileBytes(const std::vector<Device>& devices, const DeviceFileShape& shape = {});

// Writes that DEVICE.DRV (of the default shape) to `path`, replacing the file. Throws FileError.
void WriteDeviceFile(FileSystem& fs, const std::string& path, const std::vector<Device>& devices);

// The bytes of a TAVORIN.CFG naming the GBK `directory`; a longer name than its field holds is
// cut to the field.
std::string ConfigFileBytes(std::string_view directory);

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_PROJECT_FILES_H_
