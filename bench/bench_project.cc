/*
 * Builds a device file and a tag database whose contents follow from the tag number and type
 * alone. WriteProject chooses the type and id of each record and sends the records through one
 * buffer, while MakeTag fills the other fields from remainders of the number and the tables below.
 * The header and system area are written first, the user records after them, and the next index
 * last, once the records are in place.
 */
#include "bench/bench_project.h"

#include <array>
#include <memory>
#include <string_view>

#include "app/project.h"
#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/paths.h"
#include "support/project_files.h"
#include "tagdb/database.h"
#include "tagdb/device_table.h"
#include "tagdb/new_database.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin::bench {
namespace {

// The names are distinct, so a lookup by name has one answer, while kinds 7 and 3 each belong to
// several devices.
constexpr Device kDevices[] = {
    {7, "锅炉房OPC"_gbk}, {3, "水处理PLC"_gbk}, {12, "变电所仪表"_gbk}, {7, "空压站OPC"_gbk},
    {5, "包装线PLC"_gbk}, {21, "计量秤"_gbk},   {7, "化验室网关"_gbk},  {3, "冷冻站PLC"_gbk},
};
constexpr int kDeviceCount = static_cast<int>(std::size(kDevices));

// The runs of one type: a plant has mostly I/O tags in long runs and a few display objects.
constexpr int kRunLength[kUserTagTypes] = {30, 12, 20, 4, 60, 80, 70, 10, 1, 2};

constexpr std::string_view kAreas[] = {"一号锅炉"_gbk, "二号锅炉"_gbk, "除氧器"_gbk,
                                       "给水泵"_gbk,   "汽轮机"_gbk,   "冷却塔"_gbk};
constexpr std::string_view kQuantities[] = {"温度"_gbk, "压力"_gbk, "流量"_gbk,
                                            "液位"_gbk, "电流"_gbk, "阀位"_gbk};
constexpr std::int32_t kOtherDataTypes[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
constexpr std::size_t kWriteChunk = 64 * 1024;

// Fills `record` as the tag of the given number and type; `text` is scratch space.
void MakeTag(std::int64_t number, TagType type, TagRecord& record, std::string& text) {
  const auto n = static_cast<std::int32_t>(number);
  const std::string_view area = kAreas[n % std::size(kAreas)];
  // The area changes with each tag and the quantity every 7 tags: number 15 takes area 15 % 6 = 3
  // and quantity 15 / 7 = 2. The pairs repeat, so the digits appended to the name are what keeps
  // it unique.
  const std::string_view quantity = kQuantities[(n / 7) % std::size(kQuantities)];
  const std::string digits = std::to_string(number);
  // The caller passes the same record for each tag. Limits, device fields and curve names are set
  // only for some tags, so without this they would carry over from an earlier one.
  record.Clear();
  ResetTagRecord(record);
  record.SetInt(field::kType, static_cast<std::int32_t>(type));

  text.assign(area).append(quantity).append("_").append(digits);
  record.SetText(field::kName, text);
  text.assign(area).append("的"_gbk).append(quantity);
  if (n % 37 == 0) text.append(",就地显示"_gbk);  // a comma: the field is quoted
  if (n % 53 == 0) text.append("\"A\"段"_gbk);    // quotes: doubled inside the quotes
  text.append("测点"_gbk).append(digits);
  record.SetText(field::kDescription, text);
  text.assign(area).append("报警组"_gbk);
  record.SetText(field::kAlarmGroup, text);
  record.SetText(field::kAlarmExtension1, "班组甲"_gbk);
  record.SetText(field::kAlarmExtension2, "巡检"_gbk);

  // Runs from 0 to 249.75 in quarters, which a float holds exactly. Number 10 gives 2.5, hence an
  // initial value of -10, a maximum of 1002.5 and a minimum of -2.5.
  const float base = static_cast<float>(n % 1000) * 0.25f;
  record.SetInt(field::kSaveOnExit, n % 2);
  record.SetInt(field::kWebPublish, n % 3 == 0 ? 0 : 1);
  record.SetInt(field::kLogMode, n % 3);
  record.SetInt(field::kAlarmPriority, n % 999);
  record.SetInt(field::kAlarmMode, n % 3);
  record.SetInt(field::kAlarmEnabled, n % 2);
  record.SetInt(field::kInitialDiscrete, n % 2);
  record.SetInt(field::kInitialInteger, n % 5000 - 100);
  record.SetReal(field::kInitialReal, base - 12.5f);
  text.assign("初始信息"_gbk).append(digits);
  record.SetText(field::kInitialMessage, text);
  record.SetText(field::kOnMessage, "运行"_gbk);
  record.SetText(field::kOffMessage, "停止"_gbk);
  record.SetReal(field::kMaxValue, 1000.0f + base);
  record.SetReal(field::kMinValue, -base);
  record.SetReal(field::kMaxIoValue, 27648.0f);
  record.SetReal(field::kMinIoValue, 0.0f);
  record.SetReal(field::kLogDeadband, 0.5f);
  record.SetReal(field::kChangeDeadband, 0.1f);
  if (n % 4 == 0) {
    record.SetReal(field::kHighHighLimit, 950.0f);
    record.SetReal(field::kHighLimit, 900.0f + base);
    record.SetReal(field::kLowLimit, 10.0f);
    record.SetReal(field::kDeviationTarget, 500.0f);
  }
  record.SetReal(field::kRateLimit, n % 5 == 0 ? 3.75f : 0.0f);
  record.SetInt(field::kRateUnit, n % 3);

  // The range test relies on the I/O types having consecutive values from kIoDiscrete to
  // kIoMessage.
  const bool io = type >= TagType::kIoDiscrete && type <= TagType::kIoMessage;
  if (io) {
    // The device changes every 11 tags: number 25 gives 25 / 11 = 2, the third device. Name and
    // kind are taken from the same entry, so the record agrees with the device file.
    const Device& device = kDevices[(n / 11) % kDeviceCount];
    record.SetText(field::kDeviceName, device.name);
    record.SetInt(field::kDeviceKind, device.kind);
    record.SetInt(field::kAccessMode, n % 3);
    record.SetInt(field::kScanPeriod, n % 2 == 0 ? 1000 : 500);
    record.SetInt(field::kNameAsItem, n % 7 == 0 ? 1 : 0);
    // The kind decides which of the two register fields is filled; the other stays as the reset
    // left it.
    if (device.kind == kLongRegisterDeviceKind) {
      text.assign("ns=2;s=").append(area).append(".").append(quantity).append(".").append(digits);
      record.SetText(field::kLongRegisterName, text);
      record.SetInt(field::kDataType, n % 10);
    } else {
      // Addresses advance by 4 and start again after 2000 numbers: 2003 gives DB10.DBD12.
      text.assign("DB10.DBD").append(std::to_string(4 * (n % 2000)));
      record.SetText(field::kRegisterName, text);
      record.SetInt(field::kDataType, kOtherDataTypes[n % std::size(kOtherDataTypes)]);
    }
    // kOtherDataTypes also has 9 entries, so a piecewise tag on such a device has data type 1.
    if (n % 9 == 0) {
      record.SetInt(field::kConversionMode, kPiecewiseLinear);
      record.SetText(field::kPiecewiseText, "0,0;13824,50;27648,100");
    } else {
      record.SetInt(field::kConversionMode, n % 4);
    }
  }
  if (type == TagType::kAlarmWindow) {
    record.SetInt(field::kStartPriority, n % 10);
    record.SetInt(field::kEndPriority, 900 + n % 99);
  }
  if (type == TagType::kHistoryCurve) {
    // The tags just before the curve, or just after the first ones.
    for (int curve = 1; curve <= 8; ++curve) {
      // Number 3 refers to tags 2, 1 and 0, then to 7 through 11, so m is never negative. The name
      // is put together exactly as kName is above; a change to one must be made to the other, or
      // the curves would name tags that do not exist.
      const std::int32_t m = n >= curve ? n - curve : n + curve;
      text.assign(kAreas[m % std::size(kAreas)])
          .append(kQuantities[(m / 7) % std::size(kQuantities)])
          .append("_")
          .append(std::to_string(m));
      record.SetText(field::CurveTag(curve), text);
    }
    record.SetInt(field::kDisplayMode, n % 2);
    record.SetReal(field::kMinPercent, 0.0f);
    record.SetReal(field::kMaxPercent, 100.0f);
  }
}

}  // namespace

void WriteProject(FileSystem& fs, const std::string& directory, std::int64_t tags) {
  const PathStyle style = fs.path_style();
  WriteDeviceFile(fs, JoinPath(style, directory, kDeviceFileName),
                  {std::begin(kDevices), std::end(kDevices)});

  const std::string database_path = JoinPath(style, directory, kDatabaseFileName);
  std::unique_ptr<File> file = fs.Open(database_path, OpenMode::kReplace);
  NewDatabase(*file, nullptr).Finish();  // header and system area
  file->Seek(kUserAreaOffset);
  std::string buffer;
  buffer.reserve(kWriteChunk);
  TagRecord record;
  std::string text;
  std::int64_t id = kFirstUserId;
  int type = 0;
  int left_in_run = kRunLength[0];
  // The first run has exactly 30 tags, and later runs add i % 5 to the table's length. Tags 30 to
  // 41 are therefore the second type (12 + 0) and tags 42 to 63 the third (20 + 2). Each table
  // entry is at least 1, so a new run is never empty.
  for (std::int64_t i = 0; i < tags; ++i) {
    if (left_in_run == 0) {
      type = (type + 1) % kUserTagTypes;
      left_in_run = kRunLength[type] + static_cast<int>(i % 5);
    }
    --left_in_run;
    MakeTag(i, static_cast<TagType>(type), record, text);
    // A record with this id would be read as an unused slot. Only the id is skipped, not a place
    // in the file, so later ids are one higher than their position suggests.
    if (id == kFreeSlotId) ++id;
    // Set after MakeTag, which clears the record.
    record.SetInt(field::kId, static_cast<std::int32_t>(id++));
    buffer.append(reinterpret_cast<const char*>(record.data()), TagRecord::kSize);
    if (buffer.size() >= kWriteChunk) {
      file->Write(buffer);
      buffer.clear();
    }
  }
  // The records left over from the last full chunk; without this the end of the database would be
  // missing.
  file->Write(buffer);
  std::uint8_t next_index[4];
  // Counts records, not ids, so the skipped id does not matter: 3 tags give kFirstUserIndex + 3.
  EncodeInt32(next_index, static_cast<std::int32_t>(kFirstUserIndex + tags));
  file->Seek(kNextIndexOffset);
  file->Write(next_index, sizeof next_index);
  file->Close();
}

}  // namespace tavorin::bench
