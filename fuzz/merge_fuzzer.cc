// The merge of an arbitrary TAGNAME.CSV into an arbitrary database, beside the fixture's
// DEVICE.DRV. The input is the number of tags that the database's header announces (2 bytes,
// least significant first), the length of its user area (2 bytes, cut to what follows), that user
// area, and then the TAGNAME.CSV. What must hold:
// - the check of the merge writes nothing, and the merge fails exactly when the check finds a
//   name twice, then writing nothing either;
// - a merge that succeeds keeps the header's other bytes, the system area and every record's id
//   and type, gives the new tags ids of their own below the free-slot id, and has as many used
//   records as its nextIndex counts;
// - merged again, the same CSV finds nothing to change or add;
// - the export of the merged database, merged back, gives the merged database byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "base/little_endian.h"
#include "check/merge_check.h"
#include "export/export_command.h"
#include "fuzz_checks.h"
#include "import/import_command.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/project_fixture.h"
#include "support/recording_ui.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kDirectory[] = "/p";
constexpr char kCsv[] = "/p/TAGNAME.CSV";
constexpr char kDevices[] = "/p/DEVICE.DRV";
constexpr char kDatabase[] = "/p/TAGNAME.DB";
constexpr char kBackup[] = "/p/TAGNAME.BAK";

MergeResult CheckMerge(MemoryFileSystem& fs, bool delete_missing) {
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kDirectory};
  MergeResult result;
  FUZZ_CHECK(MergeCheckCommand(ws, result, Format::kCsv, {.delete_missing = delete_missing}) ==
             Outcome::kDone);
  FUZZ_CHECK(fs.open_files() == 0);
  return result;
}

Outcome Merge(MemoryFileSystem& fs, bool delete_missing, RecordingUi& ui) {
  Workspace ws{fs, ui, "/", kDirectory};
  const Outcome outcome =
      ImportCommand(ws, {.format = Format::kCsv, .merge = true, .delete_missing = delete_missing});
  FUZZ_CHECK(fs.open_files() == 0);
  FUZZ_CHECK(!ui.progress_open);
  return outcome;
}

std::int32_t IntAt(const std::string& bytes, std::uint64_t offset) {
  return DecodeInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const std::int32_t announced = data[0] | data[1] << 8;
  const std::size_t area_size = std::min<std::size_t>(data[2] | data[3] << 8, size - 4);
  const bool delete_missing = (data[0] & 1) != 0;
  const std::string database =
      DatabaseBytes(kFirstUserIndex + announced, {}) + Bytes(data + 4, area_size);
  const std::string csv = Bytes(data + 4 + area_size, size - 4 - area_size);

  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.AddDirectory(kDirectory);
  fs.SetFile(kDevices, FixtureDeviceFile());
  fs.SetFile(kDatabase, database);
  fs.SetFile(kCsv, csv);
  const MergeResult plan = CheckMerge(fs, delete_missing);
  FUZZ_CHECK(*fs.FileBytes(kDatabase) == database && fs.FileBytes(kBackup) == nullptr);

  RecordingUi ui;
  const Outcome outcome = Merge(fs, delete_missing, ui);
  FUZZ_CHECK(*fs.FileBytes(kCsv) == csv);
  if (plan.stopped()) {
    FUZZ_CHECK(outcome == Outcome::kFailed);
    FUZZ_CHECK(*fs.FileBytes(kDatabase) == database && fs.FileBytes(kBackup) == nullptr);
    return;
  }
  FUZZ_CHECK(outcome == Outcome::kDone || outcome == Outcome::kWarned);
  FUZZ_CHECK((outcome == Outcome::kWarned) == (plan.findings.count() > 0));
  const std::string merged = *fs.FileBytes(kDatabase);
  FUZZ_CHECK(*fs.FileBytes(kBackup) == database);

  // The header's other bytes and the system area as they were; nextIndex what the plan said.
  FUZZ_CHECK(merged.size() >= database.size());
  FUZZ_CHECK(merged.compare(0, kNextIndexOffset, database, 0, kNextIndexOffset) == 0);
  FUZZ_CHECK(merged.compare(kNextIndexOffset + 4, kUserAreaOffset - kNextIndexOffset - 4, database,
                            kNextIndexOffset + 4, kUserAreaOffset - kNextIndexOffset - 4) == 0);
  const std::int32_t next_index = IntAt(merged, kNextIndexOffset);
  FUZZ_CHECK(next_index == plan.next_index);
  // Every record that was there keeps its id (or is marked free) and its type; the used records
  // are as many as nextIndex counts, with ids of their own below the free-slot id for the new.
  // The used records of the database: those that the export meets, up to the announced count.
  std::set<std::uint64_t> old_used;
  for (std::uint64_t at = kUserAreaOffset; at + TagRecord::kSize <= database.size() &&
                                           static_cast<std::int32_t>(old_used.size()) < announced;
       at += TagRecord::kSize) {
    if (IntAt(database, at) != kFreeSlotId) old_used.insert(at);
  }
  std::set<std::int32_t> new_ids;
  std::int64_t used = 0;
  for (std::uint64_t at = kUserAreaOffset; at + TagRecord::kSize <= merged.size();
       at += TagRecord::kSize) {
    const std::int32_t id = IntAt(merged, at);
    const bool was_there = at + TagRecord::kSize <= database.size();
    if (old_used.count(at) > 0) {
      FUZZ_CHECK(id == IntAt(database, at) || id == kFreeSlotId);
      FUZZ_CHECK(IntAt(merged, at + 4) == IntAt(database, at + 4));
    } else if (id != kFreeSlotId && used < next_index - kFirstUserIndex &&
               (!was_there ||
                merged.compare(at, TagRecord::kSize, database, at, TagRecord::kSize) != 0)) {
      FUZZ_CHECK(id >= 0 && id < kFreeSlotId && new_ids.insert(id).second);
    }
    if (id != kFreeSlotId) ++used;
  }
  FUZZ_CHECK(used >= next_index - kFirstUserIndex);

  // Merged again, the CSV changes nothing and adds nothing.
  const MergeResult again = CheckMerge(fs, delete_missing);
  FUZZ_CHECK(!again.stopped());
  FUZZ_CHECK(again.changed.count() == 0 && again.added.count() == 0);
  FUZZ_CHECK(again.deleted.count() == 0);
  FUZZ_CHECK(*fs.FileBytes(kDatabase) == merged);

  // The export of the merged database, merged back, changes no byte.
  RecordingUi export_ui;
  Workspace export_ws{fs, export_ui, "/", kDirectory};
  if (ExportCommand(export_ws) != Outcome::kDone) return;
  RecordingUi back_ui;
  // The reading's findings about texts that are not GBK stand, as in the import.
  const Outcome back = Merge(fs, false, back_ui);
  FUZZ_CHECK(back == Outcome::kDone || back == Outcome::kWarned);
  FUZZ_CHECK(*fs.FileBytes(kDatabase) == merged);
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorin::Run(data, size);
  return 0;
}
