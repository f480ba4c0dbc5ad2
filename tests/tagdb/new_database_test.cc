#include "tagdb/new_database.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "base/gbk.h"
#include "support/fault_injecting_file_system.h"
#include "support/memory_file_system.h"
#include "tagdb/coding.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kPath[] = "/p/TAGNAME.DB";

std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  return DecodeInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// The first 256 bytes of a record, read as a system slot.
TagRecord SlotAt(const std::string& bytes, int slot) {
  TagRecord record;
  std::copy_n(bytes.begin() + slot * 256, 256, record.data());
  return record;
}

class NewDatabaseTest : public ::testing::Test {
 protected:
  NewDatabaseTest() { fs.AddDirectory("/p"); }

  const std::string& Bytes() const { return *fs.FileBytes(kPath); }

  // The bytes of a fresh database, as InitDatabase writes one where there was no file.
  static std::string FreshDatabase() {
    MemoryFileSystem fs;
    fs.AddDirectory("/p");
    InitDatabase(fs, kPath);
    return *fs.FileBytes(kPath);
  }

  bool PassesSignatureTest() { return HasValidSignature(*fs.Open(kPath, OpenMode::kReadOnly)); }

  MemoryFileSystem fs;
};

TEST_F(NewDatabaseTest, FreshDatabaseHeaderAndFirstSlot) {
  InitDatabase(fs, kPath);
  const std::string& db = Bytes();
  ASSERT_EQ(db.size(), 12544u);
  EXPECT_EQ(db.substr(0, 24), std::string("Brelvantock V7.12\0\0\0\x1A\0\0\0", 24));
  EXPECT_EQ(db.substr(24, 232), std::string(232, '\0'));
  const TagRecord slot1 = SlotAt(db, 1);
  EXPECT_EQ(slot1.Int(field::kId), 1);
  EXPECT_EQ(slot1.Int(field::kType), 11);
  EXPECT_EQ(slot1.Text(field::kName), "$访问级别"_gbk);
  EXPECT_EQ(slot1.Text(field::kDescription), "访问级别"_gbk);
  EXPECT_EQ(slot1.Int(field::kAccessMode), 1);
  // The longest name fits with its NUL.
  EXPECT_EQ(SlotAt(db, 24).Text(field::kName), "$启动高速命令语言"_gbk);
  EXPECT_EQ(SlotAt(db, 25).Text(field::kName), "$系统"_gbk);
  EXPECT_EQ(SlotAt(db, 26).Text(field::kName), "$用户菜单"_gbk);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(NewDatabaseTest, FreshSystemSlotsFollowTheirRules) {
  InitDatabase(fs, kPath);
  const std::string& db = Bytes();
  const std::map<std::int32_t, std::set<int>> slots_of_type = {
      {10, {2, 4, 5, 6, 18, 19, 20, 24}},
      {11, {1, 7, 9, 10, 11, 12, 14, 15, 16, 17, 21, 22, 23, 26}},
      {13, {3, 8, 13}},
      {14, {25}},
  };
  std::set<std::string> names;
  for (int slot = 1; slot <= 48; ++slot) {
    const TagRecord image = SlotAt(db, slot);
    const std::int32_t type = image.Int(field::kType);
    const std::string_view name = image.Text(field::kName);
    const bool free = slot >= 27;
    if (free) {
      EXPECT_EQ(image.Int(field::kId), 0xFFFF) << slot;
      EXPECT_EQ(type, 10) << slot;
      EXPECT_EQ(name, "$") << slot;
      EXPECT_EQ(image.Text(field::kDescription), "系统保留变量"_gbk) << slot;
      EXPECT_EQ(image.Int(field::kAccessMode), 1) << slot;
    } else {
      EXPECT_EQ(image.Int(field::kId), slot);
      ASSERT_EQ(slots_of_type.count(type), 1u) << slot << " has type " << type;
      EXPECT_EQ(slots_of_type.at(type).count(slot), 1u) << slot << " has type " << type;
      ASSERT_FALSE(name.empty()) << slot;
      EXPECT_EQ(name[0], '$') << slot;
      EXPECT_EQ(image.Text(field::kDescription), name.substr(1)) << slot;
      EXPECT_EQ(image.Int(field::kAccessMode), type == 10 ? 0 : 1) << slot;
      EXPECT_TRUE(names.insert(std::string(name)).second) << slot;
    }
    // Every byte that is not one of those fields' values is zero.
    TagRecord expected;
    expected.SetInt(field::kId, image.Int(field::kId));
    expected.SetInt(field::kType, type);
    expected.SetText(field::kName, name);
    expected.SetText(field::kDescription, image.Text(field::kDescription));
    expected.SetInt(field::kAccessMode, image.Int(field::kAccessMode));
    EXPECT_EQ(db.substr(slot * 256, 256),
              std::string(reinterpret_cast<const char*>(expected.data()), 256))
        << slot;
  }
}

TEST_F(NewDatabaseTest, ValidDatabaseKeepsItsSystemAreaAndLosesItsUserRecords) {
  std::string old = FreshDatabase();
  old.replace(12, 5, "V9.99");
  old[300] = '\x77';  // a slot that differs from the fresh one
  old[20] = 30;
  old.append(4 * 1024, '\x5A');
  const struct {
    std::string bytes;
  } cases[] = {
      {old},
      {old.substr(0, 12544)},
      {old.substr(0, 5000)},  // grows with zero bytes
      {old.substr(0, 12)},
  };
  for (const auto& c : cases) {
    fs.SetFile(kPath, c.bytes);
    InitDatabase(fs, kPath);
    std::string expected = c.bytes.substr(0, 12544);
    expected.resize(12544, '\0');
    expected.replace(20, 4, std::string("\x1A\0\0\0", 4));
    EXPECT_EQ(Bytes(), expected) << c.bytes.size();
  }
}

TEST_F(NewDatabaseTest, AnyOtherFileBecomesTheFreshDatabase) {
  const std::string fresh = FreshDatabase();
  std::string damaged = fresh + std::string(3000, '\x5A');
  damaged[11] = '_';
  const std::string cases[] = {
      "",      "Brelvantock", "File Header", std::string(12543, '\xFF'), std::string(50000, '\x5A'),
      damaged,
  };
  for (const std::string& bytes : cases) {
    fs.SetFile(kPath, bytes);
    InitDatabase(fs, kPath);
    EXPECT_EQ(Bytes(), fresh) << bytes.size();
  }
}

TEST_F(NewDatabaseTest, AppendedRecordsGetIdsFrom101AndAreCountedInTheHeader) {
  InitDatabase(fs, kPath);
  const std::string system_area = Bytes();
  TagRecord record;
  for (int k = 0; k < 3; ++k) {
    ResetTagRecord(record);
    record.SetInt(field::kId, 0xFFFF);  // whatever the buffer held is replaced
    record.SetText(field::kName, "T" + std::to_string(k));
    AppendRecord(fs, kPath, kFirstUserIndex + k, record);
    EXPECT_EQ(record.Int(field::kId), 101 + k);
  }
  const std::string& db = Bytes();
  ASSERT_EQ(db.size(), 12544u + 3 * 1024);
  EXPECT_EQ(Int32At(db, 20), 29);
  EXPECT_EQ(db.substr(24, 12544 - 24), system_area.substr(24));
  for (int k = 0; k < 3; ++k) {
    TagRecord stored;
    std::copy_n(db.begin() + 12544 + k * 1024, 1024, stored.data());
    EXPECT_EQ(stored.Int(field::kId), 101 + k);
    EXPECT_EQ(stored.Text(field::kName), "T" + std::to_string(k));
    EXPECT_EQ(stored.Int(field::kScanPeriod), 1000);
  }
  EXPECT_EQ(fs.open_files(), 0);
}

// A fault at any file operation leaves no incomplete file that passes the signature test, and no
// header that counts a record missing from the file.
TEST_F(NewDatabaseTest, FaultsNeverLeaveAFileThatClaimsMoreThanItHolds) {
  for (const std::string& before : {std::string(), std::string(20000, '\x5A')}) {
    for (int n = 1;; ++n) {
      fs.SetFile(kPath, before);
      FaultInjectingFileSystem faulty(fs);
      faulty.FailAt(n, FileCause::kDiskFull);
      try {
        InitDatabase(faulty, kPath);
      } catch (const FileError& error) {
        EXPECT_EQ(error.path(), kPath);
        // Only the complete fresh database passes (a failing Close comes after the last write).
        EXPECT_TRUE(!PassesSignatureTest() || Bytes() == FreshDatabase()) << "operation " << n;
        EXPECT_EQ(fs.open_files(), 0);
        continue;
      }
      EXPECT_GT(n, 49) << "a write was skipped";
      EXPECT_EQ(Bytes(), FreshDatabase());
      break;
    }
  }

  TagRecord record;
  ResetTagRecord(record);
  for (int n = 1;; ++n) {
    InitDatabase(fs, kPath);
    AppendRecord(fs, kPath, 26, record);
    FaultInjectingFileSystem faulty(fs);
    faulty.FailAt(n, FileCause::kDiskFull);
    try {
      AppendRecord(faulty, kPath, 27, record);
      InitDatabase(faulty, kPath);
    } catch (const FileError&) {
      ASSERT_TRUE(PassesSignatureTest());
      const std::int32_t next_index = Int32At(Bytes(), 20);
      EXPECT_GE(Bytes().size(), UserRecordOffset(next_index)) << "operation " << n;
      EXPECT_EQ(fs.open_files(), 0);
      continue;
    }
    break;
  }
}

}  // namespace
}  // namespace tavorin
