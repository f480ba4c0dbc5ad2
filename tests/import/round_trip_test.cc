// Export then import gives the same records; import then export gives the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "base/gbk.h"
#include "export/export_command.h"
#include "export/workbook_row.h"
#include "import/import_command.h"
#include "layout/column_layout.h"
#include "layout/parse.h"
#include "support/findings.h"
#include "support/gbk_text.h"
#include "support/project_fixture.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

using namespace field;

constexpr Device kDeviceList[] = {{7, "PLC1"}, {3, "流量计"_gbk}, {12, "变频器,1"_gbk}};
const std::vector<Device> kDevices(std::begin(kDeviceList), std::end(kDeviceList));

// Whether `column` of `layout` holds a real that the CSV renders with four decimals.
bool IsRealColumn(const Layout& layout, const Column& column) {
  return column.conversion == Conversion::kFixed ||
         (column.conversion == Conversion::kNumber && layout.real_numbers);
}

// Each limit flag 1 where its limit is not zero and 0 where it is, as the import leaves them.
void SetFlagsOfLimits(TagRecord& r) {
  // A limit of -0.0 compares equal to zero and so gets the flag 0.
  for (const LimitFlag& f : LimitFlags()) r.SetInt(f.flag, r.Real(f.limit) != 0.0f);
}

// Records that the import can give back exactly: every field a column carries holds a value the
// column renders without loss, and every other field the value the import leaves there.
class RecordGenerator {
 public:
  // A fixed seed gives the same records on every run, so a failure can be repeated.
  explicit RecordGenerator(unsigned seed) : random_(seed) {}

  // Walks the columns of the type's layout and draws a value for each that survives its
  // conversion. Values that depend on several columns are set after the loop, and the name comes
  // last.
  TagRecord Make(TagType type, std::int32_t id) {
    TagRecord r;
    ResetTagRecord(r);
    r.SetInt(kType, static_cast<std::int32_t>(type));
    const Layout& layout = LayoutOf(type);
    // Stays -1 until a known device is drawn. Register name and data type depend on it, so the
    // device column has to come before them in the layout.
    std::int32_t device_kind = -1;
    for (const Column& column : layout.columns) {
      switch (column.conversion) {
        case Conversion::kTypeText:
          break;
        case Conversion::kText:
          // One byte of the field is left for the ending NUL.
          r.SetText(column.field, Text(column.field.width - 1));
          break;
        case Conversion::kDeviceName: {
          // One time in four the name is replaced by one that is not in kDevices, and the kind
          // stays -1, as it must after an import that cannot find the device.
          const auto& device = kDevices[Pick(static_cast<std::uint32_t>(kDevices.size()))];
          if (Pick(4) == 0) {
            r.SetText(column.field, "无此设备"_gbk);
          } else {
            r.SetText(column.field, device.name);
            device_kind = device.kind;
          }
          r.SetInt(kDeviceKind, device_kind);
          break;
        }
        case Conversion::kRegisterName:
          r.SetText(device_kind == 7 ? kLongRegisterName : kRegisterName,
                    Text(device_kind == 7 ? 143 : 35));
          break;
        case Conversion::kInteger:
          r.SetInt(column.field, static_cast<std::int32_t>(random_()));
          break;
        case Conversion::kNumber:
          r.SetReal(column.field, layout.real_numbers ? Sixteenths() : Whole());
          break;
        case Conversion::kFixed:
          r.SetReal(column.field, Sixteenths());
          break;
        case Conversion::kInitialNumber:
          if (layout.real_numbers) {
            const float value = Sixteenths();
            // The integer is the real cut toward zero, so 3.75 goes with 3. Both fields are set
            // because the one column fills both.
            r.SetReal(kInitialReal, value);
            r.SetInt(kInitialInteger, static_cast<std::int32_t>(value));
          } else {
            const auto value = static_cast<std::int32_t>(Pick(2000000)) - 1000000;
            r.SetInt(kInitialInteger, value);
            r.SetReal(kInitialReal, static_cast<float>(value));
          }
          break;
        case Conversion::kYesNo:
        case Conversion::kYesIfOne:
        case Conversion::kOneZero:
          r.SetInt(column.field, static_cast<std::int32_t>(Pick(2)));
          break;
        case Conversion::kEnumeration:
          r.SetInt(column.field, PickCode(*column.enumeration));
          break;
        case Conversion::kDataType:
          r.SetInt(column.field, PickCode(enumeration::DataTypeFor(device_kind)));
          break;
        case Conversion::kConversionMode: {
          const auto mode = static_cast<std::int32_t>(Pick(5));
          r.SetInt(column.field, mode);
          // The text is drawn only for this mode; for the others the field keeps its reset value,
          // as nothing in the CSV would bring a text back.
          if (mode == kPiecewiseLinear) r.SetText(kPiecewiseText, Text(143));
          break;
        }
      }
    }
    // This has to wait until all columns are drawn, since the flags follow from the limits.
    if (layout.has_limit_flags) SetFlagsOfLimits(r);
    if (layout.display_object) {
      r.SetInt(kWebPublish, 0);
      r.SetInt(kSaveOnExit, 0);
    }
    // Names of their own: the import reports a name used twice.
    r.Zero(kName);
    // The field is zeroed before this because a longer text drawn in the loop could leave bytes
    // behind the new one, and records are compared byte by byte. At most 30 bytes, the # and a
    // three-digit id make 34, within the 35 that the import keeps.
    r.SetText(kName, Text(30) + "#" + std::to_string(id));
    r.SetInt(kId, id);
    return r;
  }

 private:
  // Gives 0 to n - 1; n must not be 0.
  std::uint32_t Pick(std::uint32_t n) { return random_() % n; }

  // A GBK text of up to `max_bytes` bytes: Latin, Chinese, commas, quotes and line ends.
  std::string Text(std::size_t max_bytes) {
    static constexpr std::string_view kPieces[] = {
        "a", "Z", "7", " ", ",", "\"", "\r\n", "\n", "温"_gbk, "度"_gbk, "表"_gbk, "\\", "."};
    std::string text;
    const std::size_t length = Pick(static_cast<std::uint32_t>(max_bytes) + 1);
    while (true) {
      const std::string_view piece = kPieces[Pick(std::size(kPieces))];
      // Stopping before a piece that does not fit keeps a two-byte character from being cut in
      // half.
      if (text.size() + piece.size() > length) break;
      text += piece;
    }
    return text;
  }

  float Whole() { return static_cast<float>(static_cast<std::int32_t>(Pick(20000000)) - 10000000); }
  // A sixteenth is 0.0625, so every multiple has at most four decimals and passes through the CSV
  // unchanged. The values run from -62500 to just under 62500.
  float Sixteenths() {
    return static_cast<float>(static_cast<std::int32_t>(Pick(2000000)) - 1000000) / 16;
  }

  std::int32_t PickCode(const Enumeration& values) {
    return values.codes[Pick(static_cast<std::uint32_t>(values.codes.size()))].code;
  }

  std::mt19937 random_;
};

// An import of what the export wrote: done, or warned of the database's own flaws alone.
void ExpectDoneOrTheDatabasesOwnFindings(Outcome outcome,
                                         const std::vector<std::string>& messages) {
  if (outcome == Outcome::kDone) return;
  ASSERT_EQ(outcome, Outcome::kWarned);
  ASSERT_FALSE(messages.empty());
  // The import's report: its heading, then the findings.
  const std::string& report = messages.back();
  ExpectOnlyTheDatabasesOwnFindings(report.substr(report.find('\n') + 1));
}

class RoundTripTest : public ::testing::Test, public ProjectFixture {
 protected:
  // The import needs the device file to turn device names back into kinds.
  RoundTripTest() { Set("DEVICE.DRV", DeviceFileBytes(kDevices)); }

  void Export() {
    Workspace ws = workspace();
    ASSERT_EQ(ExportCommand(ws), Outcome::kDone) << (ui.messages.empty() ? "" : ui.messages[0]);
  }
  void Import() {
    Workspace ws = workspace();
    ExpectDoneOrTheDatabasesOwnFindings(ImportCommand(ws), ui.messages);
  }
};

TEST_F(RoundTripTest, EveryTypeComesBackFieldForField) {
  RecordGenerator generator(2026);
  std::vector<TagRecord> records;
  for (int i = 0; i < 400; ++i) {
    // The id is not in the CSV; the import numbers by position, so the originals have to be
    // numbered consecutively as well.
    const auto type = static_cast<TagType>(i / 4 % kUserTagTypes);  // runs of four
    records.push_back(generator.Make(type, kFirstUserId + i));
  }
  const std::string original =
      DatabaseBytes(kFirstUserIndex + static_cast<std::int32_t>(records.size()), records);
  Set("TAGNAME.DB", original);
  Export();
  const std::string exported = *Get("TAGNAME.CSV");

  Import();
  const std::vector<TagRecord> imported = UserRecords(*Get("TAGNAME.DB"));
  ASSERT_EQ(imported.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Going byte by byte lets a failure name the type and the offset.
    for (std::size_t b = 0; b < TagRecord::kSize; ++b) {
      ASSERT_EQ(imported[i].data()[b], records[i].data()[b])
          << "record " << i << " (type " << records[i].Int(kType) << ") byte " << b;
    }
  }

  // The database is now the imported one, so this compares the second export with the first.
  Export();
  EXPECT_EQ(*Get("TAGNAME.CSV"), exported);
  const std::string database = *Get("TAGNAME.DB");
  Import();
  EXPECT_EQ(*Get("TAGNAME.DB"), database);
}

// The workbook gives the records of the CSV, grouped by type in the order of first appearance,
// except that it keeps every real bit for bit where the CSV keeps four decimals.
TEST_F(RoundTripTest, TheWorkbookGivesTheCsvsRecordsGroupedByTypeWithExactReals) {
  RecordGenerator generator(13);
  std::mt19937 random(13);
  std::vector<TagRecord> records;
  for (int i = 0; i < 300; ++i) {
    const auto type = static_cast<TagType>((i / 3 * 7) % kUserTagTypes);  // runs, types mixed
    TagRecord r = generator.Make(type, kFirstUserId + i);
    const Layout& layout = LayoutOf(type);
    for (const Column& column : layout.columns) {
      if (!IsRealColumn(layout, column)) continue;
      float value;
      do {
        value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      } while (!std::isfinite(value));
      r.SetReal(column.field, value);
    }
    if (layout.has_limit_flags) SetFlagsOfLimits(r);
    records.push_back(r);
  }
  Set("TAGNAME.DB",
      DatabaseBytes(kFirstUserIndex + static_cast<std::int32_t>(records.size()), records));
  Export();
  Import();
  const std::vector<TagRecord> through_csv = UserRecords(*Get("TAGNAME.DB"));

  Set("TAGNAME.DB",
      DatabaseBytes(kFirstUserIndex + static_cast<std::int32_t>(records.size()), records));
  Workspace ws = workspace();
  ASSERT_EQ(ExportCommand(ws, {CsvEncoding::kGbk, Format::kWorkbook}), Outcome::kDone);
  ExpectDoneOrTheDatabasesOwnFindings(ImportCommand(ws, {Format::kWorkbook}), ui.messages);
  const std::vector<TagRecord> through_workbook = UserRecords(*Get("TAGNAME.DB"));

  // The order the workbook gives: by type, types in the order of their first record.
  std::vector<std::size_t> order;
  std::vector<std::int32_t> types;
  for (const TagRecord& r : records) {
    if (std::find(types.begin(), types.end(), r.Int(kType)) == types.end())
      types.push_back(r.Int(kType));
  }
  for (const std::int32_t t : types) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].Int(kType) == t) order.push_back(i);
    }
  }
  ASSERT_EQ(through_workbook.size(), records.size());
  int reals_the_csv_changed = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TagRecord& original = records[order[k]];
    TagRecord expected = through_csv[order[k]];
    expected.SetInt(kId, kFirstUserId + static_cast<std::int32_t>(k));
    const Layout& layout = LayoutOf(static_cast<TagType>(original.Int(kType)));
    for (const Column& column : layout.columns) {
      if (IsRealColumn(layout, column)) {
        if (std::memcmp(expected.data() + column.field.offset,
                        original.data() + column.field.offset, 4) != 0) {
          ++reals_the_csv_changed;
        }
        expected.SetReal(column.field, original.Real(column.field));
      }
    }
    if (layout.has_limit_flags) SetLimitFlags(expected);
    for (std::size_t b = 0; b < TagRecord::kSize; ++b) {
      ASSERT_EQ(through_workbook[k].data()[b], expected.data()[b])
          << "record " << k << " (type " << original.Int(kType) << ") byte " << b;
    }
  }
  EXPECT_GT(reals_the_csv_changed, 100);
}

// The reals of the workbook as the import reads them: every finite float back bit for bit, whole
// numbers as their digits.
TEST(ShortestRealTest, ReadsBackBitForBit) {
  const std::pair<float, std::string_view> cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {16777215.0f, "16777215"},
      {-16777215.0f, "-16777215"},
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      {0.1f, "0.1"},
      {-1234.5f, "-1234.5"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    AppendShortestReal(value, out);
    EXPECT_EQ(out, text);
  }
  std::vector<float> values;
  // The patterns below 0x7F800000 are the finite floats from zero up; the step samples about
  // 270,000 of them.
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 7919) {
    values.push_back(std::bit_cast<float>(bits));
  }
  for (std::int32_t n = -70000; n <= 70000; ++n) values.push_back(static_cast<float>(n) / 4);
  // At 2^24 = 16777216 floats stop holding every whole number: 16777217 becomes 16777216.
  for (std::int32_t n = 16777216 - 3000; n <= 16777216 + 3000; ++n) {
    values.push_back(static_cast<float>(n));
  }
  values.push_back(7.038531e-26f);
  for (const float v : values) {
    for (const float value : {v, -v}) {
      std::string out;
      AppendShortestReal(value, out);
      // Compared as bits, since == would accept 0 for -0.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(ParseRealPrefix(out)),
                std::bit_cast<std::uint32_t>(value))
          << out;
    }
  }
}

// Floats of a few decimals are written from their digits without the general formatting: the
// text must be the general one, the shortest that reads back, for the floats near every limit of
// that path (decimals, the spacing of the floats, 2^24).
TEST(ShortestRealTest, FewDecimalsAsTheShortestForm) {
  std::vector<float> values;
  for (std::int32_t n = -40000; n <= 40000; ++n) {
    values.push_back(static_cast<float>(n) / 16);
    values.push_back(static_cast<float>(n) / 10000);
    values.push_back(static_cast<float>(n) * 0.25f + 0.0625f);
  }
  for (const float base : {1024.0f, 2048.0f, 4096.0f, 8192.0f, 16384.0f, 131072.0f, 16777216.0f}) {
    for (int k = -200; k <= 200; ++k) {
      float v = base;
      for (int i = 0; i < (k < 0 ? -k : k); ++i) v = std::nextafter(v, k < 0 ? 0.0f : 1e30f);
      values.push_back(v);
    }
  }
  for (const float v : values) {
    for (const float value : {v, -v}) {
      char expected[400];
      auto end =
          std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed).ptr;
      double read = 0;
      std::from_chars(expected, end, read);
      if (static_cast<float>(read) != value || std::signbit(read) != std::signbit(value)) {
        end = std::to_chars(expected, expected + sizeof expected, static_cast<double>(value),
                            std::chars_format::fixed)
                  .ptr;
      }
      std::string out;
      AppendShortestReal(value, out);
      ASSERT_EQ(out, std::string_view(expected, static_cast<std::size_t>(end - expected)))
          << std::hexfloat << value;
    }
  }
}

}  // namespace
}  // namespace tavorin
