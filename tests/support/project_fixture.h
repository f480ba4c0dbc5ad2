// A project directory in an in-memory file system with a recording user interface; the helpers
// that build its files are in support/project_files.h.
#ifndef TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_
#define TAVORIN_TESTS_SUPPORT_PROJECT_FIXTURE_H_

#include <string>
#include <string_view>

#include "app/project.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/recording_ui.h"

namespace tavorin {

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
