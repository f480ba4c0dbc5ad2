// The import of an arbitrary TAGNAME.XLSX over a database. The input is the workbook. The import
// either refuses it with one error and leaves the database as it was (and no other file), or
// writes a valid and sound database that the export reads back into whole rows.
#include <cstddef>
#include <cstdint>

#include "export/export_command.h"
#include "fuzz_checks.h"
#include "import/import_command.h"
#include "support/memory_file_system.h"
#include "support/project_fixture.h"
#include "support/recording_ui.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kDirectory[] = "/p";
constexpr char kWorkbook[] = "/p/TAGNAME.XLSX";
constexpr char kDatabase[] = "/p/TAGNAME.DB";

void Run(const std::uint8_t* data, std::size_t size) {
  const std::string workbook = Bytes(data, size);
  const std::string before =
      DatabaseBytes(kFirstUserIndex + 1, {MakeTag(TagType::kMemoryDiscrete, "before")});
  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.AddDirectory(kDirectory);
  fs.SetFile(kWorkbook, workbook);
  fs.SetFile(kDatabase, before);
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kDirectory};
  const Outcome outcome = ImportCommand(ws, {Format::kWorkbook});
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(!ui.progress_open);
  FUZZ_CHECK(*fs.FileBytes(kWorkbook) == workbook);
  if (outcome == Outcome::kFailed) {
    // One error, after the question when the damage lies in a sheet.
    FUZZ_CHECK(!ui.messages.empty() && ui.messages.size() <= 2 &&
               ui.messages.back().starts_with("error: ") &&
               (ui.messages.size() == 1 || ui.messages[0].starts_with("question: ")));
    FUZZ_CHECK(*fs.FileBytes(kDatabase) == before);
    FUZZ_CHECK(fs.FileBytes("/p/TAGNAME.BAK") == nullptr);
    FUZZ_CHECK(fs.FileBytes("/p/TAGNAME.NEW") == nullptr);
    return;
  }
  FUZZ_CHECK(outcome == Outcome::kDone || outcome == Outcome::kWarned);
  const std::string database = *fs.FileBytes(kDatabase);
  const std::int32_t next_index = CheckImportedDatabase(database);
  FUZZ_CHECK(*fs.FileBytes("/p/TAGNAME.BAK") == before);

  RecordingUi export_ui;
  Workspace export_ws{fs, export_ui, "/", kDirectory};
  FUZZ_CHECK(ExportCommand(export_ws) ==
             (next_index > kFirstUserIndex ? Outcome::kDone : Outcome::kWarned));
  if (next_index > kFirstUserIndex) {
    FUZZ_CHECK(CheckExportedCsv(*fs.FileBytes("/p/TAGNAME.CSV")) == next_index - kFirstUserIndex);
  }
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorin::Run(data, size);
  return 0;
}
