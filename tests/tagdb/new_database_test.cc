#include "tagdb/new_database.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "base/gbk.h"
#include "support/fault_injecting_file_system.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr char kPrevious[] = "/p/TAGNAME.DB";
constexpr char kPath[] = "/p/TAGNAME.NEW";

// The first 256 bytes of a record, read as a system slot.
TagRecord SlotAt(const std::string& bytes, int slot) {
  // Only the first 256 bytes of the record are filled, so fields beyond them say nothing about the
  // slot. The string must reach (slot + 1) * 256 bytes; slot 48, the last one used here, ends
  // exactly at 12544.
  TagRecord record;
  std::copy_n(bytes.begin() + slot * 256, 256, record.data());
  return record;
}

class NewDatabaseTest : public ::testing::Test {
 protected:
  NewDatabaseTest() { fs.AddDirectory("/p"); }

  // Needs kPath to exist, since the pointer is dereferenced unchecked. The reference leads into
  // the file system's own storage, so Build returns a copy that the next write cannot change.
  const std::string& Bytes() const { return *fs.FileBytes(kPath); }

  // Writes the new database of `records` into kPath, over the previous database kPrevious when
  // `over_previous`, through `files`.
  static void Write(FileSystem& files, bool over_previous, std::vector<TagRecord>& records) {
    // Stays null without a previous database, which is how NewDatabase learns that there is none.
    // Both files are declared before `database` and so outlive it, and an exception on the way
    // releases them through their unique_ptr.
    std::unique_ptr<File> old;
    if (over_previous) old = files.Open(kPrevious, OpenMode::kReadOnly);
    std::unique_ptr<File> out = files.Open(kPath, OpenMode::kReplace);
    NewDatabase database(*out, old.get());
    for (TagRecord& record : records) database.Append(record);
    // Must come after the last Append and before Close, because the header's count is written at
    // the end of the sequence.
    database.Finish();
    out->Close();
  }

  // The new database of `records` over a previous one holding `previous` (none when nullptr).
  std::string Build(const std::string* previous, std::vector<TagRecord> records = {}) {
    if (previous != nullptr) fs.SetFile(kPrevious, *previous);
    Write(fs, previous != nullptr, records);
    return Bytes();
  }

  // The bytes of a fresh database, as the import writes one where there was no database.
  static std::string FreshDatabase() {
    // This local file system hides the fixture's member of the same name, so the reference image
    // leaves no files behind in the test's own one.
    MemoryFileSystem fs;
    fs.AddDirectory("/p");
    std::vector<TagRecord> none;
    Write(fs, false, none);
    return *fs.FileBytes(kPath);
  }

  MemoryFileSystem fs;
};

TEST_F(NewDatabaseTest, FreshDatabaseHeaderAndFirstSlot) {
  const std::string db = Build(nullptr);
  // 12544 is 49 * 256: the header in the place of slot 0, then slots 1 to 48.
  ASSERT_EQ(db.size(), 12544u);
  // The explicit length keeps the NULs in the string. The text takes 17 bytes and three NULs fill
  // it up to offset 20, where the little-endian next index 0x1A = 26 stands: the value for no user
  // records.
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
  const std::string db = Build(nullptr);
  // The three longer lists and the single slot 25 together name each slot from 1 to 26 once, so a
  // slot with another slot's type is noticed.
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
      // Asserted, not just expected, because at(type) on the next line would throw for a type
      // outside the map. The check for an empty name below likewise protects name[0] and
      // substr(1).
      ASSERT_EQ(slots_of_type.count(type), 1u) << slot << " has type " << type;
      EXPECT_EQ(slots_of_type.at(type).count(slot), 1u) << slot << " has type " << type;
      ASSERT_FALSE(name.empty()) << slot;
      EXPECT_EQ(name[0], '$') << slot;
      EXPECT_EQ(image.Text(field::kDescription), name.substr(1)) << slot;
      EXPECT_EQ(image.Int(field::kAccessMode), type == 10 ? 0 : 1) << slot;
      // insert reports false for a name already seen, so this fails on two used slots with the
      // same name.
      EXPECT_TRUE(names.insert(std::string(name)).second) << slot;
    }
    // Every byte that is not one of those fields' values is zero.
    TagRecord expected;
    // The values come from the slot itself, so this comparison does not test them again. It finds
    // stray bytes between the fields or behind a text's NUL, and it relies on a new TagRecord
    // being all zero.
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
  // Offset 12 is where the version text starts. A changed version must still count as valid, so
  // only the 12 bytes before it decide.
  old.replace(12, 5, "V9.99");
  old[300] = '\x77';  // a slot that differs from the fresh one
  // 30 is the next index that goes with the four records appended below: 26 + 4. The new database
  // must go back to 26.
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
    // The rule in three steps: keep at most the system area, pad it with zeros, reset the next
    // index. The 5000-byte case gains 7544 zero bytes; the 12-byte case keeps its 12 bytes, and
    // its version text stays zero and is not filled in from the fresh image.
    std::string expected = c.bytes.substr(0, 12544);
    expected.resize(12544, '\0');
    expected.replace(20, 4, std::string("\x1A\0\0\0", 4));
    EXPECT_EQ(Build(&c.bytes), expected) << c.bytes.size();
    EXPECT_EQ(*fs.FileBytes(kPrevious), c.bytes);  // only read
  }
}

TEST_F(NewDatabaseTest, AnyOtherFileBecomesTheFreshDatabase) {
  const std::string fresh = FreshDatabase();
  std::string damaged = fresh + std::string(3000, '\x5A');
  // Byte 11 is the space before the version, the last of the 12 deciding bytes. One wrong byte
  // there discards an otherwise complete system area. The case "Brelvantock" is one byte too short
  // for the same comparison.
  damaged[11] = '_';
  const std::string cases[] = {
      "",      "Brelvantock", "File Header", std::string(12543, '\xFF'), std::string(50000, '\x5A'),
      damaged,
  };
  for (const std::string& bytes : cases) EXPECT_EQ(Build(&bytes), fresh) << bytes.size();
}

TEST_F(NewDatabaseTest, AppendedRecordsGetIdsFrom101AndAreCountedInTheHeader) {
  const std::string system_area = FreshDatabase();
  std::vector<TagRecord> records(3);
  for (int k = 0; k < 3; ++k) {
    ResetTagRecord(records[k]);
    records[k].SetInt(field::kId, 0xFFFF);  // whatever the buffer held is replaced
    records[k].SetText(field::kName, "T" + std::to_string(k));
  }
  const std::string db = Build(nullptr, records);
  ASSERT_EQ(db.size(), 12544u + 3 * 1024);
  // 26 for an empty database plus the three records.
  EXPECT_EQ(NextIndexOf(db), 29);
  // Appending may change only the first 24 bytes of the system area, where the count is.
  EXPECT_EQ(db.substr(24, 12544 - 24), system_area.substr(24));
  for (int k = 0; k < 3; ++k) {
    TagRecord stored;
    // Record k starts at 12544 + k * 1024, so the third one, with ID 103, starts at 14592.
    std::copy_n(db.begin() + 12544 + k * 1024, 1024, stored.data());
    EXPECT_EQ(stored.Int(field::kId), 101 + k);
    EXPECT_EQ(stored.Text(field::kName), "T" + std::to_string(k));
    EXPECT_EQ(stored.Int(field::kScanPeriod), 1000);
  }
  EXPECT_EQ(fs.open_files(), 0);
}

// The system area in one write, the records in writes of kChunkRecords, and nextIndex last: a
// file cut short at any write never has a header that counts a record missing from it.
TEST_F(NewDatabaseTest, LargeWritesWithNextIndexLast) {
  // Two full chunks and a remainder of 5 make three record writes, so both the full and the
  // partial chunk are covered.
  const std::int64_t count = 2 * NewDatabase::kChunkRecords + 5;
  std::vector<TagRecord> records(count);
  for (TagRecord& record : records) ResetTagRecord(record);
  const std::string whole = Build(nullptr, records);
  ASSERT_EQ(whole.size(), UserRecordOffset(kFirstUserIndex + count));

  FaultInjectingFileSystem counting(fs);
  Write(counting, false, records);
  std::vector<FileOperation> writes;
  for (const LoggedOperation& op : counting.log()) {
    if (op.operation == FileOperation::kWrite || op.operation == FileOperation::kSeek) {
      writes.push_back(op.operation);
    }
  }
  using enum FileOperation;
  // In order: seek and write the system area, write the three chunks, then seek back and write the
  // next index.
  EXPECT_EQ(writes,
            (std::vector<FileOperation>{kSeek, kWrite, kWrite, kWrite, kWrite, kSeek, kWrite}));

  for (int n = 1; n < counting.operations(); ++n) {
    // Wraps the same memory file system again. Build has already created kPath there, so Bytes has
    // a file to read even if the failing operation is the opening.
    FaultInjectingFileSystem faulty(fs);
    faulty.FailAt(n, FileCause::kDiskFull);
    EXPECT_THROW(Write(faulty, false, records), FileError);
    EXPECT_EQ(fs.open_files(), 0);
    const std::string& db = Bytes();
    // A file this short has no complete next index to read.
    if (db.size() < 24) continue;
    // A longer file is fine, because records may be stored before they are counted. A next index
    // of 29 needs at least 12544 + 3 * 1024 = 15616 bytes.
    EXPECT_GE(db.size(), UserRecordOffset(NextIndexOf(db))) << "operation " << n;
  }
}

// Records filled in the database's own buffer (NextRecord) are written as records appended by
// copy are, mixed with them and across the writes of kChunkRecords.
TEST_F(NewDatabaseTest, RecordsFilledInPlaceAreWrittenAsCopiedOnes) {
  const std::int64_t count = 2 * NewDatabase::kChunkRecords + 5;
  std::vector<TagRecord> records(count);
  for (std::int64_t k = 0; k < count; ++k) {
    ResetTagRecord(records[k]);
    records[k].SetText(field::kName, "T" + std::to_string(k));
    records[k].SetInt(field::kScanPeriod, static_cast<std::int32_t>(k));
  }
  const std::string copied = Build(nullptr, records);

  std::unique_ptr<File> out = fs.Open(kPath, OpenMode::kReplace);
  NewDatabase database(*out, nullptr);
  for (std::int64_t k = 0; k < count; ++k) {
    TagRecord copy = records[k];
    if (k % 7 == 3) {
      database.Append(copy);  // by copy, between records filled in place
      continue;
    }
    TagRecord& next = database.NextRecord();
    next = copy;
    database.Append(next);
  }
  database.Finish();
  out->Close();
  EXPECT_EQ(Bytes(), copied);
}

}  // namespace
}  // namespace tavorin
