// The import of an arbitrary TAGNAME.CSV with an arbitrary DEVICE.DRV beside it. The input is the
// length of the DEVICE.DRV part (2 bytes, least significant first, cut to what follows), that
// part, and then the TAGNAME.CSV. The database written must be valid and sound, and the export
// must read it back into rows of whole columns. The check of the same CSV finds every tag added
// before the import and unchanged after it, with the import's own warnings, and writes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "check/check_tags.h"
#include "export/export_command.h"
#include "fuzz_checks.h"
#include "import/csv_reader.h"
#include "import/import_command.h"
#include "support/memory_file_system.h"
#include "support/recording_ui.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kDirectory[] = "/p";
constexpr char kCsv[] = "/p/TAGNAME.CSV";
constexpr char kDevices[] = "/p/DEVICE.DRV";
constexpr char kDatabase[] = "/p/TAGNAME.DB";

// The check of the CSV against the database, as the check command reads them.
CheckResult CheckCsv(MemoryFileSystem& fs, const DeviceTable& devices) {
  std::unique_ptr<File> csv = fs.Open(kCsv, OpenMode::kReadOnly);
  CsvReader reader(*csv);
  CheckResult result = CheckTags(fs, reader, kCsvFileName, kDatabase, devices);
  csv->Close();
  return result;
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::size_t device_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const std::string devices = Bytes(data + 2, device_size);
  const std::string csv = Bytes(data + 2 + device_size, size - 2 - device_size);

  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.AddDirectory(kDirectory);
  fs.SetFile(kDevices, devices);
  fs.SetFile(kCsv, csv);
  DeviceTable device_table;
  LoadDeviceTable(fs, kDevices, device_table);
  const CheckResult before = CheckCsv(fs, device_table);
  FUZZ_CHECK(before.database == DatabaseState::kMissing);
  FUZZ_CHECK(before.added.count() == before.tags && before.removed.count() == 0);
  FUZZ_CHECK(fs.FileBytes(kDatabase) == nullptr);
  FUZZ_CHECK(fs.open_files() == 0);

  RecordingUi ui;
  Workspace ws{fs, ui, "/", kDirectory};
  const Outcome outcome = ImportCommand(ws);
  FUZZ_CHECK(outcome == Outcome::kDone || outcome == Outcome::kWarned);
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(!ui.progress_open);
  FUZZ_CHECK(*fs.FileBytes(kCsv) == csv);
  FUZZ_CHECK(*fs.FileBytes(kDevices) == devices);
  const std::string database = *fs.FileBytes(kDatabase);
  const std::int32_t next_index = CheckImportedDatabase(database);

  const CheckResult after = CheckCsv(fs, device_table);
  FUZZ_CHECK(after.database == DatabaseState::kValid);
  FUZZ_CHECK(after.tags == before.tags && after.tags == next_index - kFirstUserIndex);
  FUZZ_CHECK(after.unchanged == after.tags && after.renumbered == 0);
  FUZZ_CHECK(after.added.count() == 0 && after.removed.count() == 0 && after.changed.count() == 0);
  FUZZ_CHECK(after.findings_text == before.findings_text);
  // The import's report: its heading, then what the check found.
  const std::string warning = outcome == Outcome::kWarned ? ui.ReportBody() : "";
  FUZZ_CHECK(after.findings_text == warning);
  FUZZ_CHECK(*fs.FileBytes(kDatabase) == database && *fs.FileBytes(kCsv) == csv);
  FUZZ_CHECK(fs.open_files() == 0);

  // What the import wrote, the export writes out again in whole rows.
  RecordingUi export_ui;
  Workspace export_ws{fs, export_ui, "/", kDirectory};
  // A database without tags exports nothing, with a warning.
  FUZZ_CHECK(ExportCommand(export_ws) ==
             (next_index > kFirstUserIndex ? Outcome::kDone : Outcome::kWarned));
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(*fs.FileBytes(kDatabase) == database);
  if (next_index > kFirstUserIndex) {
    FUZZ_CHECK(CheckExportedCsv(*fs.FileBytes(kCsv)) == next_index - kFirstUserIndex);
  }
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorin::Run(data, size);
  return 0;
}
