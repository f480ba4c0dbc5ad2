// The export of an arbitrary TAGNAME.DB, as GBK and as UTF-8. The database must stay as it was,
// every row written must read back with the column count of its type, the rows must be exactly
// those of the used records of user types, and a failed export must keep the previous CSV.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/little_endian.h"
#include "export/export_command.h"
#include "fuzz_checks.h"
#include "support/fault_injecting_file_system.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/recording_ui.h"
#include "tagdb/database.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

constexpr char kDirectory[] = "/p";
constexpr char kCsv[] = "/p/TAGNAME.CSV";
constexpr char kDatabase[] = "/p/TAGNAME.DB";
constexpr std::string_view kPreviousCsv = "previous,\r\n";

// The number of rows the export writes of `database`, or -1 when it writes no file (no valid
// header, no tags, or fewer records than the header announces): counted from the header and the
// user records directly.
std::int64_t ExpectedRows(const std::string& database) {
  SignatureBlock signature{};
  std::memcpy(signature.data(), database.data(), std::min(database.size(), signature.size()));
  if (database.size() < kSignatureComparedBytes || !IsValidSignature(signature)) return -1;
  if (database.size() < kNextIndexOffset + 4) return -1;  // an empty database
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(database.data());
  const std::int64_t announced = std::int64_t{DecodeInt32(bytes + kNextIndexOffset)} - 26;
  if (announced <= 0) return -1;
  std::int64_t used = 0;
  std::int64_t rows = 0;
  for (std::uint64_t offset = kUserAreaOffset;
       used < announced && offset + TagRecord::kSize <= database.size();
       offset += TagRecord::kSize) {
    if (DecodeInt32(bytes + offset) == kFreeSlotId) continue;
    ++used;
    if (static_cast<std::uint32_t>(DecodeInt32(bytes + offset + 4)) < kUserTagTypes) ++rows;
  }
  // A database that ends before the records its header announces is refused.
  if (used < announced) return -1;
  return rows;
}

void Run(const std::string& database, CsvEncoding encoding) {
  MemoryFileSystem base;
  FaultInjectingFileSystem fs(base);  // no fault: it keeps the log of what was opened
  base.AddDirectory("/");
  base.AddDirectory(kDirectory);
  base.SetFile(kDatabase, database);
  base.SetFile("/p/DEVICE.DRV", DeviceFileBytes({{7, "PLC1"}, {3, "FLOW"}}));
  base.SetFile(kCsv, std::string(kPreviousCsv));
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kDirectory};
  const Outcome outcome = ExportCommand(ws, {encoding});
  FUZZ_CHECK(base.open_files() == 0);
  FUZZ_CHECK(!ui.progress_open);
  FUZZ_CHECK(*base.FileBytes(kDatabase) == database);
  for (const LoggedOperation& op : fs.log()) {
    if (op.operation == FileOperation::kOpen && op.mode != OpenMode::kReadOnly) {
      FUZZ_CHECK(op.path == kCsv || !base.Exists(op.path));
    }
  }
  const std::string& csv = *base.FileBytes(kCsv);
  const std::int64_t expected = ExpectedRows(database);
  if (expected < 0) {
    // An empty database says so in a warning, a damaged or truncated one in an error.
    FUZZ_CHECK(outcome == Outcome::kWarned || outcome == Outcome::kFailed);
    FUZZ_CHECK(csv == kPreviousCsv);
    return;
  }
  FUZZ_CHECK(outcome == Outcome::kDone || outcome == Outcome::kWarned);
  FUZZ_CHECK(CheckExportedCsv(csv) == expected);
}

}  // namespace
}  // namespace tavorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string database = tavorin::Bytes(data, size);
  tavorin::Run(database, tavorin::CsvEncoding::kGbk);
  tavorin::Run(database, tavorin::CsvEncoding::kUtf8);
  return 0;
}
