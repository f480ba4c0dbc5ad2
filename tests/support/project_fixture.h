// A project directory in an in-memory file system, with helpers to build its files.
#ifndef TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_
#define TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_

#include <string>
#include <utility>
#include <vector>

#include "app/project.h"
#include "support/memory_file_system.h"
#include "support/recording_ui.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// The bytes of a database: a header with `next_index`, an empty system area, and `records` as
// the user records.
std::string DatabaseBytes(std::int32_t next_index, const std::vector<TagRecord>& records);

// The bytes of a DEVICE.DRV holding the given (kind, name) devices.
std::string DeviceFileBytes(const std::vector<std::pair<std::int32_t, std::string_view>>& devices);

// A record fresh from the reset, of `type`, named `name`.
TagRecord MakeTag(TagType type, std::string_view name);

// The user records of a database file (header and system area skipped).
std::vector<TagRecord> UserRecords(const std::string& database);

struct ProjectFixture {
  static constexpr const char* kDirectory = "/proj";

  ProjectFixture() {
    fs.AddDirectory("/");
    fs.AddDirectory(kDirectory);
  }

  std::string Path(std::string_view name) const {
    return std::string(kDirectory) + "/" + std::string(name);
  }
  void Set(std::string_view name, std::string_view bytes) {
    fs.SetFile(Path(name), std::string(bytes));
  }
  const std::string* Get(std::string_view name) const { return fs.FileBytes(Path(name)); }
  Workspace workspace() { return Workspace{fs, ui, "/", kDirectory}; }

  MemoryFileSystem fs;
  RecordingUi ui;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_
