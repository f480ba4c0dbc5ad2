// The commands in a real project directory that the user may read but not write, or whose
// TAGNAME.DB or TAGNAME.CSV is read-only: each refused with the file error naming the file, and
// nothing changed; the check, which only reads, runs there. Also: the replaced database keeps the
// permissions of the previous one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/gbk.h"
#include "check/check_command.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "support/as_other_user.h"
#include "support/gbk_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavorin {
namespace {

namespace fsys = std::filesystem;

constexpr fsys::perms kReadOnly =
    fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read;

struct RealProject {
  RealProject() {
    fsys::permissions(dir.path(), fsys::perms::all);
    RecordingUi setup_ui;
    Workspace setup{PlatformFileSystem(), setup_ui, dir.path().string(), dir.path().string()};
    dir.Write("TAGNAME.CSV", "w,"_gbk.data() + S("报警窗口,,,1,999,\r\n"_gbk));
    EXPECT_EQ(ImportCommand(setup), Outcome::kDone);
    dir.Write("TAGNAME.CSV", "v,"_gbk.data() + S("报警窗口,,,1,999,\r\n"_gbk));
    for (const char* name : {"TAGNAME.DB", "TAGNAME.CSV"}) {
      fsys::permissions(dir.path() / name, fsys::perms::all);
      files.push_back({name, dir.Read(name)});
    }
  }
  // A test may leave the directory read-only, even for its owner: writable again, it is removed.
  ~RealProject() {
    std::error_code ignored;
    fsys::permissions(dir.path(), fsys::perms::all, ignored);
  }
  RealProject(const RealProject&) = delete;
  RealProject& operator=(const RealProject&) = delete;

  // Runs `command` as another user and expects it refused with the access-denied error of
  // `refused`, every file as it was and nothing new in the directory.
  void ExpectRefused(Outcome (*command)(Workspace&), const std::string& refused) {
    RecordingUi ui;
    Workspace ws{PlatformFileSystem(), ui, dir.path().string(), dir.path().string()};
    {
      AsOtherUser other;
      EXPECT_EQ(command(ws), Outcome::kFailed);
    }
    // After the question, as when the file was written in place.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(),
              "file-error: " + FileError(FileCause::kAccessDenied, dir / refused).message());
    for (const auto& [name, bytes] : files) EXPECT_EQ(dir.Read(name), bytes) << name;
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TAGNAME.CSV", "TAGNAME.DB"}));
  }

  TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
};

Outcome Import(Workspace& ws) { return ImportCommand(ws); }
Outcome Export(Workspace& ws) { return ExportCommand(ws); }
Outcome Merge(Workspace& ws) { return ImportCommand(ws, {.merge = true}); }

TEST(ReadOnlyProjectTest, ReadOnlyTargetIsRefused) {
  {
    RealProject p;
    fsys::permissions(p.dir.path() / "TAGNAME.DB", kReadOnly);
    p.ExpectRefused(Import, "TAGNAME.DB");
  }
  {
    RealProject p;
    fsys::permissions(p.dir.path() / "TAGNAME.DB", kReadOnly);
    p.ExpectRefused(Merge, "TAGNAME.DB");
  }
  {
    RealProject p;
    fsys::permissions(p.dir.path() / "TAGNAME.CSV", kReadOnly);
    p.ExpectRefused(Export, "TAGNAME.CSV");
  }
}

TEST(ReadOnlyProjectTest, ReadOnlyDirectoryIsRefused) {
  RealProject p;
  fsys::permissions(p.dir.path(), fsys::perms::owner_read | fsys::perms::owner_exec |
                                      fsys::perms::group_read | fsys::perms::group_exec |
                                      fsys::perms::others_read | fsys::perms::others_exec);
  // The first file the commands make there is the lock file.
  p.ExpectRefused(Import, "TAGNAME.LCK");
  p.ExpectRefused(Export, "TAGNAME.LCK");
  p.ExpectRefused(Merge, "TAGNAME.LCK");

  // The check takes no lock and writes nothing: it runs there and leaves the directory as it was.
  RecordingUi ui;
  Workspace ws{PlatformFileSystem(), ui, p.dir.path().string(), p.dir.path().string()};
  CheckResult result;
  {
    AsOtherUser other;
    EXPECT_EQ(CheckCommand(ws, result), Outcome::kDone);
  }
  EXPECT_EQ(result.tags, 1);
  for (const auto& [name, bytes] : p.files) EXPECT_EQ(p.dir.Read(name), bytes) << name;
  EXPECT_EQ(std::distance(fsys::directory_iterator(p.dir.path()), fsys::directory_iterator()), 2);
}

TEST(ReadOnlyProjectTest, NewDatabaseKeepsThePermissionsOfThePreviousOne) {
  RealProject p;
  const fsys::perms mode =
      fsys::perms::owner_read | fsys::perms::owner_write | fsys::perms::group_read;
  fsys::permissions(p.dir.path() / "TAGNAME.DB", mode);
  RecordingUi ui;
  Workspace ws{PlatformFileSystem(), ui, p.dir.path().string(), p.dir.path().string()};
  EXPECT_EQ(ImportCommand(ws), Outcome::kDone);
  EXPECT_NE(p.dir.Read("TAGNAME.DB"), p.files[0].second);
  EXPECT_EQ(fsys::status(p.dir.path() / "TAGNAME.DB").permissions() & fsys::perms::mask, mode);
  EXPECT_EQ(p.dir.Read("TAGNAME.BAK"), p.files[0].second);
}

}  // namespace
}  // namespace tavorin
