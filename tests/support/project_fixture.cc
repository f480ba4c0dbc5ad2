/*
 * Makes tags from a variant number and turns them into file bytes by running the import's database
 * writer and the export command in memory. FixtureTags feeds ImportedDatabaseBytes, whose result
 * passes through Exported to become a CSV or a workbook. AddFixtureProject gives each file its own
 * variants: 0 for the database, 1 for the CSV, 2 for the backup, 3 upwards for the workbook. The
 * device kinds and names in FixtureTags and FixtureDeviceFile have to stay the same.
 */
#include "support/project_fixture.h"

#include <stdexcept>

#include "base/gbk.h"
#include "export/export_command.h"
#include "import/workbook_rows.h"
#include "support/project_files.h"
#include "support/recording_ui.h"
#include "tagdb/value_codes.h"

namespace tavorin {

using namespace field;

std::vector<TagRecord> FixtureTags(int variant) {
  const std::string suffix = variant == 0 ? "" : std::to_string(variant);
  std::vector<TagRecord> tags;
  for (int t = 0; t <= kUserTagTypes; ++t) {
    const auto type = static_cast<TagType>(t % kUserTagTypes);
    TagRecord r;
    ResetTagRecord(r);
    r.SetInt(kType, static_cast<std::int32_t>(type));
    std::string name(TagTypeText(type));
    // t keeps the repeated first type apart from its first tag: with ten types, variant 1 ends
    // their names in "01" and "101".
    name += std::to_string(t) + suffix;
    r.SetText(kName, name);
    // The comma and the double quotes force quoting in a CSV field.
    r.SetText(kDescription, "含逗号,和\"引号\"的说明"_gbk);
    r.SetText(kAlarmGroup, "反应釜"_gbk);
    const bool io = type >= TagType::kIoDiscrete && type <= TagType::kIoMessage;
    if (io) {
      const bool kind7 = t % 2 == 0;
      r.SetText(kDeviceName, kind7 ? "PLC1" : "流量计"_gbk);
      r.SetInt(kDeviceKind, kind7 ? 7 : 3);
      // The device kind decides which field holds the register: t = 6 is even, so "DB1.DBW12" goes
      // into kLongRegisterName.
      r.SetText(kind7 ? kLongRegisterName : kRegisterName, "DB1.DBW" + std::to_string(t * 2));
      r.SetInt(kDataType, 1);
    }
    if (type == TagType::kIoReal) {
      r.SetInt(kConversionMode, kPiecewiseLinear);
      r.SetText(kPiecewiseText, "0,0;50,20.5;100,100");
    }
    if (type == TagType::kMemoryReal || type == TagType::kIoInteger) {
      r.SetReal(kHighLimit, 80.0f);
      r.SetInt(kHighEnabled, 1);
      // Beyond the largest signed 32-bit integer, 2147483647.
      r.SetReal(kMaxValue, 3000000000.0f);
    }
    // The digits 2 and 6 below must be the t at which the loop makes these two types; reordering
    // TagType would leave the curve naming tags that do not exist.
    if (type == TagType::kHistoryCurve) {
      // The real tags of the same variant.
      r.SetText(CurveTag(1), std::string(TagTypeText(TagType::kMemoryReal)) + "2" + suffix);
      r.SetText(CurveTag(8), std::string(TagTypeText(TagType::kIoReal)) + "6" + suffix);
    }
    tags.push_back(r);
  }
  return tags;
}

std::string FixtureDeviceFile() { return DeviceFileBytes({{7, "PLC1"}, {3, "流量计"_gbk}}); }

namespace {

// The bytes of `target` that the export with `options` writes of `database` beside `devices`.
std::string Exported(const std::string& database, const std::string& devices,
                     const ExportOptions& options, const char* target) {
  MemoryFileSystem fs;
  fs.AddDirectory(kFixtureDirectory);
  fs.SetFile(kFixtureDatabase, database);
  fs.SetFile(kFixtureDevices, devices);
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kFixtureDirectory};
  // The default RecordingUi answers Yes and never cancels, so no question stops the export.
  if (ExportCommand(ws, options) != Outcome::kDone) {
    throw std::runtime_error("the fixture does not export");
  }
  return *fs.FileBytes(target);
}

// The tags of the fixture's workbook: those of variants 3, 4, ... up to more than two batches of
// the workbook import, every name used once.
std::vector<TagRecord> FixtureWorkbookTags() {
  constexpr std::size_t kTags = 2 * WorkbookRowSource::kBatchRows + 1;
  std::vector<TagRecord> tags;
  // Variants are appended whole, so the result may run past kTags.
  for (int variant = 3; tags.size() < kTags; ++variant) {
    const std::vector<TagRecord> more = FixtureTags(variant);
    tags.insert(tags.end(), more.begin(), more.end());
  }
  return tags;
}

}  // namespace

std::string ExportedCsv(const std::string& database, const std::string& devices) {
  return Exported(database, devices, {}, kFixtureCsv);
}

std::string ExportedWorkbook(const std::string& database, const std::string& devices) {
  return Exported(database, devices, {.format = Format::kWorkbook}, kFixtureWorkbook);
}

void AddFixtureProject(MemoryFileSystem& fs) {
  // Static, so the costly exports run once per process and later calls reuse the bytes. `devices`
  // comes first because both exports read it.
  static const std::string devices = FixtureDeviceFile();
  static const std::string database = ImportedDatabaseBytes(FixtureTags(0));
  static const std::string csv = ExportedCsv(ImportedDatabaseBytes(FixtureTags(1)), devices);
  static const std::string workbook =
      ExportedWorkbook(ImportedDatabaseBytes(FixtureWorkbookTags()), devices);
  static const std::string backup = ImportedDatabaseBytes(FixtureTags(2));
  fs.AddDirectory(kFixtureDirectory);
  fs.SetFile(kFixtureDevices, devices);
  fs.SetFile(kFixtureDatabase, database);
  fs.SetFile(kFixtureCsv, csv);
  fs.SetFile(kFixtureWorkbook, workbook);
  fs.SetFile(kFixtureBackup, backup);
}

}  // namespace tavorin
