/*
 * Checks how LoadDeviceTable turns the bytes of a DEVICE.DRV into a DeviceTable and how
 * FindDeviceKind looks names up in it. DeviceFile builds the bytes, the fixture's Load stores them
 * in an in-memory file system and reads them into the table, and the tests then compare the count
 * and the lookups. A test may load the same table several times, so an entry left over from an
 * earlier load shows up as a wrong result.
 */
#include "tagdb/device_table.h"
#include "support/gbk_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"

namespace tavorin {
namespace {

constexpr char kPath[] = "/p/DEVICE.DRV";

// A DEVICE.DRV with the given records, count field and signature; every other byte is 0x5A, so
// a reader that relies on zero padding shows up.
std::string DeviceFile(const std::vector<Device>& devices, std::optional<std::int32_t> count = {},
                       std::string_view signature = kSignatureText) {
  // Count and signature are given apart from the records, so a header can claim more or fewer
  // records than really follow it.
  return DeviceFileBytes(devices, {.count = count, .signature = signature, .padding = '\x5A'});
}

class DeviceTableTest : public ::testing::Test {
 protected:
  DeviceTableTest() { fs.AddDirectory("/p"); }

  void Load(std::string bytes) {
    fs.SetFile(kPath, std::move(bytes));
    LoadDeviceTable(fs, kPath, table);
  }

  MemoryFileSystem fs;
  DeviceTable table;
};

TEST_F(DeviceTableTest, FindsTheFirstDeviceOfExactlyThatName) {
  const std::string plc = std::string("PLC1"), opc = S("OPC服务器"_gbk);
  // The kinds all differ, so a result tells which record was found: the two PLC1 records hold 3
  // and 5, the two empty names 9 and 12. An empty name can be looked up like any other.
  Load(DeviceFile({{3, plc}, {7, opc}, {5, plc}, {9, ""}, {11, "Plc2"}, {12, ""}}));
  ASSERT_EQ(table.count(), 6);
  const struct {
    std::string name;
    std::optional<std::int32_t> kind;
  } cases[] = {
      {plc, 3},                                                  // the lower index wins
      {opc, 7},      {"", 9},       {"Plc2", 11}, {"plc1", {}},  // case-sensitive
      {"PLC1 ", {}},                                             // no trimming
      {"PLC", {}},   {"PLC12", {}}, {"OPC", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(table.FindDeviceKind(c.name), c.kind) << c.name;
}

TEST_F(DeviceTableTest, UsesOnlyCompleteRecordsWithinTheCountAndTheTable) {
  std::vector<std::string> names;
  // Two more devices than the table has slots, so D128 and D129 must stay unfound even when the
  // whole file is loaded.
  for (int i = 0; i < 130; ++i) names.push_back("D" + std::to_string(i));
  std::vector<Device> devices;
  for (int i = 0; i < 130; ++i) devices.push_back({i, names[i]});
  const std::string full = DeviceFile(devices);
  // The cut sizes follow from a 256-byte header and 540-byte records: 256 + 2 * 540 + 539 = 1875
  // bytes is one short of three records, so two count. In the signature cases the version may
  // differ, but a blank must follow the word: neither '_' nor the 0x5A padding passes.
  const struct {
    std::string bytes;
    int count;
  } cases[] = {
      {DeviceFile(devices, 0), 0},
      {DeviceFile(devices, -1), 0},
      {DeviceFile(devices, INT32_MIN), 0},
      {DeviceFile(devices, 3), 3},
      {full, 128},  // records past the table's 128 slots are ignored
      {DeviceFile(devices, INT32_MAX), 128},
      {full.substr(0, 256 + 2 * 540 + 539), 2},  // ends inside the third record
      {full.substr(0, 256 + 3 * 540), 3},
      {full.substr(0, 256), 0},
      {full.substr(0, 23), 0},  // ends inside the count field
      {full.substr(0, 20), 0},
      {DeviceFile(devices, 5, "Brelvantock V9.99"), 5},
      {DeviceFile(devices, 5, "Brelvantock_V7.12"), 0},
      {DeviceFile(devices, 5, "Brelvantock"), 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    Load(c.bytes);
    EXPECT_EQ(table.count(), c.count) << c.bytes.size();
    // Goes past the count on purpose: after a case that filled 128 slots, the case with two
    // records must no longer find D2.
    for (int i = 0; i < 130; ++i) {
      EXPECT_EQ(table.FindDeviceKind("D" + std::to_string(i)),
                i < c.count ? std::optional<std::int32_t>(i) : std::nullopt)
          << i;
    }
  }
}

TEST_F(DeviceTableTest, NameMustEndInsideItsRecord) {
  // The name field is 428 bytes wide: 427 bytes and a NUL just fill it, while 428 bytes leave no
  // room for the NUL.
  const std::string longest(427, 'L'), unterminated(428, 'U');
  Load(DeviceFile({{1, unterminated}, {2, longest}}));
  ASSERT_EQ(table.count(), 2);
  EXPECT_EQ(table.FindDeviceKind(longest), 2);
  EXPECT_EQ(table.FindDeviceKind(unterminated), std::nullopt);
  // The next record's bytes are not part of the name.
  EXPECT_EQ(table.FindDeviceKind(unterminated + std::string(4, '\x02')), std::nullopt);
}

TEST_F(DeviceTableTest, MissingFileIsAnEmptyTableAndIsNotCreated) {
  Load(DeviceFile({{7, "A"}}));
  ASSERT_EQ(table.count(), 1);
  fs.Remove(kPath);
  LoadDeviceTable(fs, kPath, table);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(fs.FileBytes(kPath), nullptr);
}

TEST_F(DeviceTableTest, LoadReplacesTheEarlierTable) {
  Load(DeviceFile({{7, "A"}, {8, "B"}}));
  Load(DeviceFile({{9, "B"}}));
  EXPECT_EQ(table.FindDeviceKind("A"), std::nullopt);
  EXPECT_EQ(table.FindDeviceKind("B"), 9);
  // A signature that is not accepted also empties the table; the devices of the previous load do
  // not survive it.
  Load(DeviceFile({{9, "B"}}, 1, "File Header"));
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.FindDeviceKind("B"), std::nullopt);
}

TEST_F(DeviceTableTest, ReadOnlyFileIsReadAndOpenFailureThrows) {
  Load(DeviceFile({{7, "A"}}));
  fs.SetReadOnly(kPath);
  LoadDeviceTable(fs, kPath, table);
  EXPECT_EQ(table.FindDeviceKind("A"), 7);
  EXPECT_EQ(*fs.FileBytes(kPath), DeviceFile({{7, "A"}}));

  fs.AddDirectory("/p/DIR.DRV");
  try {
    LoadDeviceTable(fs, "/p/DIR.DRV", table);
    FAIL() << "no FileError";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), "/p/DIR.DRV");
    EXPECT_EQ(error.cause(), FileCause::kAccessDenied);
  }
  // The table still held device A before this load, so a count of 0 shows that a load that throws
  // leaves the table empty.
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(fs.open_files(), 0);
}

}  // namespace
}  // namespace tavorin
