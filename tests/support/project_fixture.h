// The project fixtures of the tests, in an in-memory file system.
//
// ProjectFixture: a project directory with a recording user interface, whose files a test makes
// with the helpers of support/project_files.h.
//
// The fixture project (AddFixtureProject): a small but complete project, for the tests that run
// the commands against failing and damaged files: a DEVICE.DRV with a device of kind 7 and one of
// another kind, a TAGNAME.DB with tags of all ten types, a TAGNAME.CSV with tags of all ten types
// that are not those of the database (so that both an export and an import change what they
// write), a TAGNAME.XLSX with others again, and a TAGNAME.BAK with others again (so that a restore
// changes both files). The workbook holds more tags than the workbook import reads ahead in one
// batch, so that its reading of the workbook on a thread of its own meets the writing of the new
// database.
#ifndef TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_
#define TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/project.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/recording_ui.h"
#include "tagdb/tag_record.h"

namespace tavorin {

inline constexpr char kFixtureDirectory[] = "/project";
inline constexpr char kFixtureDatabase[] = "/project/TAGNAME.DB";
inline constexpr char kFixtureCsv[] = "/project/TAGNAME.CSV";
inline constexpr char kFixtureWorkbook[] = "/project/TAGNAME.XLSX";
inline constexpr char kFixtureDevices[] = "/project/DEVICE.DRV";
inline constexpr char kFixtureBackup[] = "/project/TAGNAME.BAK";

// Tags of every user type, the first type again at the end; `variant` changes their names.
std::vector<TagRecord> FixtureTags(int variant);

// The DEVICE.DRV of the fixture.
std::string FixtureDeviceFile();
// The bytes of the TAGNAME.CSV that the export writes of `database` beside `devices`.
std::string ExportedCsv(const std::string& database, const std::string& devices);
// The bytes of the TAGNAME.XLSX that the workbook export writes of `database` beside `devices`.
std::string ExportedWorkbook(const std::string& database, const std::string& devices);

// Adds the fixture's directory and files to `fs`.
void AddFixtureProject(MemoryFileSystem& fs);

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
