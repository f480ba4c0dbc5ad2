/*
 * Checks the reading side of the database on files made as byte strings: the signature, the
 * nextIndex field, the sequential UserRecordReader and the random-access UserRecordFetcher. Each
 * record is marked with its own number, so a record read from a wrong offset shows up as a wrong
 * value. Many files end one byte early to pin down that a partial field or record counts as
 * absent.
 */
#include "tagdb/database.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

namespace tavorin {
namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  std::unique_ptr<File> Open(std::string bytes) {
    return MemoryFileSystem::FileOf("/p/TAGNAME.DB", std::move(bytes));
  }
};

// Gives 24 bytes: the signature padded to 20, then the index with its low byte first, so 31
// becomes 1F 00 00 00 and -5 becomes FB FF FF FF.
std::string Header(std::string signature, std::int32_t next_index) {
  signature.resize(20, '\0');
  for (int i = 0; i < 4; ++i) signature += static_cast<char>(next_index >> (8 * i));
  return signature;
}

// The twelve bytes are "Brelvantock" and the space after it, so any version passes, while the
// eleven letters alone do not.
TEST_F(DatabaseTest, SignatureComparesTwelveBytes) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"Brelvantock V7.12", true},  {"Brelvantock V9.99", true},  {"Brelvantock ", true},
      {"Brelvantock_V7.12", false}, {"brelvantock V7.12", false}, {"", false},
      {"Brelvantock", false},       {"File Header", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasValidSignature(*Open(c.bytes)), c.valid) << c.bytes;
  }
  // Every length from 0 to 11 must fail.
  for (std::size_t n = 0; n < 12; ++n) {
    EXPECT_FALSE(HasValidSignature(*Open(std::string("Brelvantock V7.12").substr(0, n)))) << n;
  }
}

TEST_F(DatabaseTest, NextIndexOfShortFileIsEmptyDatabase) {
  EXPECT_EQ(ReadNextIndex(*Open(Header("Brelvantock V7.12", 31))), 31);
  EXPECT_EQ(ReadNextIndex(*Open(Header("Brelvantock V7.12", -5))), -5);
  EXPECT_EQ(ReadNextIndex(*Open("Brelvantock V7.12")), kFirstUserIndex);
  // 23 bytes cut off the last byte of the field, so the 31 must not be used. A negative index, in
  // contrast, is returned as stored.
  EXPECT_EQ(ReadNextIndex(*Open(Header("Brelvantock V7.12", 31).substr(0, 23))), kFirstUserIndex);
}

TEST_F(DatabaseTest, ReadsUserRecordsAndReportsTheEnd) {
  // Room for one whole record and a second that lacks its last byte.
  std::string bytes(kUserAreaOffset + 2 * TagRecord::kSize - 1, '\0');
  bytes[kUserAreaOffset + 8] = 'A';
  auto file = Open(bytes);
  UserRecordReader reader(*file);
  const TagRecord* record = reader.Next(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Text(field::kName), "A");
  EXPECT_EQ(reader.Next(1), nullptr);  // one byte short
  // Asking again after the end must give the end again.
  EXPECT_EQ(reader.Next(1), nullptr);
  // The largest index lies about 2 TiB into the file, so the offset has to be computed in 64 bits.
  EXPECT_EQ(UserRecordOffset(0x7FFFFFFF), 0x3100 + (0x7FFFFFFFull - 26) * 1024);
}

TEST_F(DatabaseTest, ReadsRecordsAcrossChunksInIndexOrder) {
  // Two full chunks and a partial third, so the reader has to refill twice and then cope with a
  // short chunk.
  constexpr int kRecords = 2 * UserRecordReader::kChunkRecords + 3;
  std::string bytes(kUserAreaOffset + kRecords * TagRecord::kSize, '\0');
  for (int i = 0; i < kRecords; ++i)
    bytes[kUserAreaOffset + i * TagRecord::kSize] = static_cast<char>(i);
  auto file = Open(bytes);
  UserRecordReader reader(*file);
  for (int i = 0; i < kRecords; ++i) {
    // The argument counts the records still to come, this one included.
    const TagRecord* record = reader.Next(kRecords - i);
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->data()[0], static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(reader.Next(1), nullptr);
}

TEST_F(DatabaseTest, FetchesRecordsByIndexInAnyOrder) {
  constexpr int kRecords = 3 * UserRecordFetcher::kChunkRecords;
  std::string bytes(kUserAreaOffset + kRecords * TagRecord::kSize - 1, '\0');  // last one short
  for (int i = 0; i < kRecords; ++i) {
    // Two bytes hold the number, low byte first: record 260 would hold 4 and 1, read back as 4 | 1
    // << 8 = 260.
    bytes[kUserAreaOffset + i * TagRecord::kSize] = static_cast<char>(i);
    bytes[kUserAreaOffset + i * TagRecord::kSize + 1] = static_cast<char>(i >> 8);
  }
  auto file = Open(bytes);
  const std::int64_t end = kFirstUserIndex + kRecords + 5;  // nextIndex beyond the file
  // The lists reach record 150, so kRecords must be at least 152, its last record being short.
  const struct {
    const char* name;
    std::vector<int> records;  // counted from the first user record
  } cases[] = {
      {"in order",
       [] {
         std::vector<int> all;
         for (int i = 0; i < kRecords - 1; ++i) all.push_back(i);
         return all;
       }()},
      {"free slots between", {0, 2, 3, 7, 8, 70, 71, 140, 150}},
      {"backwards and repeated", {100, 99, 99, 3, 150, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fetcher for each case, so that nothing buffered by one order of access helps the next.
    UserRecordFetcher fetcher(*file, end);
    TagRecord record;
    for (const int i : c.records) {
      ASSERT_TRUE(fetcher.Fetch(kFirstUserIndex + i, record)) << i;
      EXPECT_EQ(record.data()[0] | record.data()[1] << 8, i);
    }
    EXPECT_FALSE(fetcher.Fetch(kFirstUserIndex + kRecords - 1, record));  // one byte short
    // This index is still below `end`, so it is the file's length that refuses it; the next two
    // calls test the limits `end` and kFirstUserIndex themselves.
    EXPECT_FALSE(fetcher.Fetch(kFirstUserIndex + kRecords, record));
    EXPECT_FALSE(fetcher.Fetch(end, record));
    EXPECT_FALSE(fetcher.Fetch(kFirstUserIndex - 1, record));
    // Failed fetches must not spoil the fetcher for a later valid index.
    ASSERT_TRUE(fetcher.Fetch(kFirstUserIndex + 5, record));
    EXPECT_EQ(record.data()[0], 5);
  }
}

}  // namespace
}  // namespace tavorin
