// Writes the example project: a DEVICE.DRV with a few devices, a TAGNAME.DB with tags of every
// type, and the TAGNAME.CSV that the export makes of it.
//
//   tavorin-make-example DIR
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/paths.h"
#include "export/export_command.h"
#include "layout/column_layout.h"
#include "support/project_files.h"
#include "support/quiet_ui.h"
#include "tagdb/database.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

using namespace field;

// A record of `type` with its name and description, the rest as the reset leaves it.
TagRecord Tag(TagType type, std::string_view name, std::string_view description) {
  // The reset comes first because it rewrites the whole record; type, name and description set
  // before it would be lost.
  TagRecord r;
  ResetTagRecord(r);
  r.SetInt(kType, static_cast<std::int32_t>(type));
  r.SetText(kName, name);
  r.SetText(kDescription, description);
  r.SetInt(kWebPublish, 0);
  return r;
}

// Takes the four limits in ascending order. All are plain floats, so a swapped pair still
// compiles. Only the values are stored here; Main calls SetLimitFlags on each finished record
// before writing it.
void SetLimits(TagRecord& r, float low_low, float low, float high, float high_high) {
  r.SetReal(kLowLowLimit, low_low);
  r.SetReal(kLowLimit, low);
  r.SetReal(kHighLimit, high);
  r.SetReal(kHighHighLimit, high_high);
}

// The device kind picks the field that receives `reg`: kLongRegisterDeviceKind stores it in
// kLongRegisterName, other kinds in kRegisterName, and the field not chosen stays as the reset
// left it. `device` and `kind` must agree with an entry of the device list that Main writes, such
// as kind 7 for PLC1.
void SetDevice(TagRecord& r, std::string_view device, std::int32_t kind, std::string_view reg,
               std::int32_t data_type) {
  r.SetText(kDeviceName, device);
  r.SetInt(kDeviceKind, kind);
  r.SetText(kind == kLongRegisterDeviceKind ? kLongRegisterName : kRegisterName, reg);
  r.SetInt(kDataType, data_type);
}

// Builds the tags in the order in which they are written to the database. Each block fills one
// local record and appends a copy, so the record can be used again for the next tag. Names used by
// the history curve and the device names must match the other tags and the DEVICE.DRV entries
// exactly.
std::vector<TagRecord> Tags() {
  std::vector<TagRecord> tags;
  {
    TagRecord r = Tag(TagType::kMemoryDiscrete, "系统就绪"_gbk, "全部设备自检完成"_gbk);
    r.SetText(kAlarmGroup, "公用"_gbk);
    r.SetInt(kInitialDiscrete, 1);
    r.SetText(kOnMessage, "就绪"_gbk);
    r.SetText(kOffMessage, "未就绪"_gbk);
    tags.push_back(r);
    // Assigning a new Tag() replaces the whole record, so the alarm group and messages of the
    // previous tag do not carry over. The quotes in the description give the CSV a text that needs
    // escaping.
    r = Tag(TagType::kMemoryDiscrete, "手动模式"_gbk, "操作员选择\"手动\""_gbk);
    r.SetInt(kAlarmEnabled, 1);
    r.SetInt(kAlarmPriority, 5);
    r.SetInt(kAlarmMode, 1);
    r.SetInt(kSaveOnExit, 1);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kMemoryInteger, "批次号"_gbk, "当前生产批次"_gbk);
    // The initial value is kept in an integer and a real field, and both are set so that they
    // agree.
    r.SetInt(kInitialInteger, 1);
    r.SetReal(kInitialReal, 1);
    r.SetReal(kMaxValue, 99999);
    r.SetInt(kLogMode, 2);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kMemoryReal, "设定温度"_gbk, "反应釜温度设定值"_gbk);
    r.SetText(kAlarmGroup, "反应釜"_gbk);
    r.SetReal(kInitialReal, 65.5f);
    // The integer field holds the whole part of the real initial value: 65.5 becomes 65.
    r.SetInt(kInitialInteger, 65);
    r.SetReal(kMinValue, 20);
    r.SetReal(kMaxValue, 120);
    r.SetReal(kChangeDeadband, 0.5f);
    r.SetInt(kAlarmEnabled, 1);
    r.SetInt(kAlarmPriority, 10);
    // The inner limits 25 and 95 lie within the tag's range of 20 to 120; the outer two are given
    // as 0.
    SetLimits(r, 0, 25, 95, 0);
    r.SetInt(kRateUnit, 0);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kMemoryMessage, "操作员"_gbk, "当班操作员姓名"_gbk);
    r.SetText(kInitialMessage, "张三"_gbk);
    r.SetInt(kSaveOnExit, 1);
    tags.push_back(r);
  }
  {
    // The comma in this description is ASCII, so the text fits in one CSV field only when it is
    // quoted.
    TagRecord r = Tag(TagType::kIoDiscrete, "进水阀"_gbk, "进水阀,主管道"_gbk);
    r.SetInt(kAccessMode, 0);
    r.SetText(kAlarmGroup, "给水"_gbk);
    r.SetText(kOnMessage, "开"_gbk);
    r.SetText(kOffMessage, "关"_gbk);
    SetDevice(r, "PLC1"_gbk, 7, "DB1.DBX0.0", 0);
    r.SetInt(kScanPeriod, 500);
    r.SetInt(kAlarmEnabled, 1);
    r.SetInt(kAlarmPriority, 1);
    r.SetInt(kNameAsItem, 1);
    tags.push_back(r);
    r = Tag(TagType::kIoDiscrete, "1号泵运行"_gbk, "1号循环泵运行反馈"_gbk);
    r.SetInt(kAccessMode, 1);
    SetDevice(r, "变频器1"_gbk, 12, "X0", 1);
    r.SetInt(kLogMode, 1);
    r.SetInt(kAlarmMode, 2);
    r.SetText(kAlarmExtension1, "泵房"_gbk);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kIoInteger, "1号泵转速"_gbk, "变频器输出转速(rpm)"_gbk);
    r.SetInt(kAccessMode, 1);
    // The value range and the raw range are set as a pair: raw 16384 stands against 1500 rpm. The
    // two minima stay as the reset leaves them.
    r.SetReal(kMaxValue, 1500);
    r.SetReal(kMaxIoValue, 16384);
    SetDevice(r, "变频器1"_gbk, 12, "D100", 4);
    r.SetInt(kScanPeriod, 1000);
    r.SetReal(kLogDeadband, 10);
    r.SetReal(kChangeDeadband, 5);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kIoReal, "进水流量"_gbk, "进水总管瞬时流量"_gbk);
    r.SetInt(kAccessMode, 1);
    r.SetText(kAlarmGroup, "给水"_gbk);
    r.SetReal(kMaxValue, 250);
    r.SetReal(kMaxIoValue, 27648);
    r.SetInt(kConversionMode, 4);
    // Points are written as raw:value pairs split by semicolons. The last pair repeats the two
    // maxima above, 27648 and 250. The middle one bends the line: half the raw range, 13824, gives
    // 100, where a straight line would give 125.
    r.SetText(kPiecewiseText, "0:0;13824:100;27648:250");
    SetDevice(r, "流量计"_gbk, 3, "AI1", 128);
    r.SetInt(kLogMode, 1);
    r.SetReal(kLogDeadband, 0.5f);
    r.SetReal(kChangeDeadband, 0.1f);
    r.SetInt(kAlarmEnabled, 1);
    r.SetInt(kAlarmPriority, 20);
    // The four limits ascend and stay below the maximum of 250.
    SetLimits(r, 5, 10, 220, 240);
    r.SetReal(kRateLimit, 30);
    r.SetInt(kRateUnit, 1);
    tags.push_back(r);
    r = Tag(TagType::kIoReal, "反应釜温度"_gbk, "反应釜内温度, 铂电阻"_gbk);
    r.SetText(kAlarmGroup, "反应釜"_gbk);
    r.SetReal(kInitialReal, 20);
    r.SetInt(kInitialInteger, 20);
    // A range that starts below zero, while its raw range starts at 0.
    r.SetReal(kMinValue, -50);
    r.SetReal(kMaxValue, 200);
    r.SetReal(kMinIoValue, 0);
    r.SetReal(kMaxIoValue, 27648);
    SetDevice(r, "PLC1"_gbk, 7, "DB10.DBD4", 7);
    r.SetInt(kAlarmEnabled, 1);
    SetLimits(r, 0, 0, 100, 110);
    r.SetReal(kMajorDeviationLimit, 15);
    // The target equals the initial value of the setpoint tag 设定温度, 65.5.
    r.SetReal(kDeviationTarget, 65.5f);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kIoMessage, "配方名称"_gbk, "PLC中的当前配方"_gbk);
    r.SetInt(kAccessMode, 2);
    r.SetText(kInitialMessage, "标准配方"_gbk);
    SetDevice(r, "PLC1"_gbk, 7, "DB20.DBB0", 9);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kAlarmWindow, "报警总览"_gbk, "全部报警"_gbk);
    // The range 1 to 999 takes in the priorities set on the tags above: 1, 5, 10 and 20.
    r.SetInt(kStartPriority, 1);
    r.SetInt(kEndPriority, 999);
    r.SetInt(kSaveOnExit, 0);
    tags.push_back(r);
  }
  {
    TagRecord r = Tag(TagType::kHistoryCurve, "给水趋势"_gbk, "流量与温度"_gbk);
    r.SetInt(kDisplayMode, 1);
    r.SetReal(kMinPercent, 0);
    r.SetReal(kMaxPercent, 100);
    // Curves refer to tags by name and are numbered from 1. These three texts must equal the names
    // given to the I/O tags above; the remaining curve names stay as the reset leaves them.
    r.SetText(CurveTag(1), "进水流量"_gbk);
    r.SetText(CurveTag(2), "反应釜温度"_gbk);
    r.SetText(CurveTag(3), "1号泵转速"_gbk);
    tags.push_back(r);
  }
  return tags;
}

// Writes the device file and the database first, since the export then works on the files in that
// directory. Returns 2 for a wrong argument count or a directory that cannot be converted, 1 for a
// file error or an export that does not end in kDone, and 0 otherwise.
int Main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavorin-make-example DIR\n");
    return 2;
  }
  FileSystem& fs = PlatformFileSystem();
  // Paths are held as GBK inside the program, so the argument is converted from UTF-8 once, here.
  const std::optional<std::string> directory = Utf8ToGbk(argv[1]);
  if (!directory) return 2;
  const PathStyle style = fs.path_style();
  try {
    // These kind and name pairs are the ones that the SetDevice calls in Tags() use; change both
    // together.
    WriteDeviceFile(fs, JoinPath(style, *directory, "DEVICE.DRV"),
                    {{7, "PLC1"_gbk}, {3, "流量计"_gbk}, {12, "变频器1"_gbk}});
    const std::string database = JoinPath(style, *directory, "TAGNAME.DB");
    std::vector<TagRecord> tags = Tags();
    for (TagRecord& tag : tags) SetLimitFlags(tag);  // as the import sets them: an exact round trip
    WriteImportedDatabase(fs, database, tags);
  } catch (const FileError& error) {
    // Error messages are GBK too and are turned back into UTF-8 for the terminal.
    std::fprintf(stderr, "%s\n", GbkToUtf8(error.message()).c_str());
    return 1;
  }
  QuietUi ui(stderr);
  Workspace workspace{fs, ui, {}, *directory};
  // Even kWarned counts as a failure here: the example is meant to export without a warning.
  return ExportCommand(workspace) == Outcome::kDone ? 0 : 1;
}

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) { return tavorin::Main(argc, argv); }
