#include "import/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"

namespace tavorin {
namespace {

using namespace std::string_literals;

struct Row {
  std::int64_t line;
  std::vector<std::string> fields;

  // Compares the line as well as the fields, so a row with the right texts but a wrong starting
  // line fails too.
  bool operator==(const Row&) const = default;
};

// PrintToString escapes CR, LF and NUL, which keeps a failed comparison readable on one line.
std::ostream& operator<<(std::ostream& os, const Row& row) {
  os << "line " << row.line << ":";
  for (const std::string& f : row.fields) os << " [" << ::testing::PrintToString(f) << "]";
  return os;
}

Row Copy(const TextRow& row) {
  Row out{row.line_number(), {}};
  const TextRow::Fields fields = row.fields();
  for (int n = 1; n <= row.field_count() + 1; ++n) {
    // Both ways to a field, for every row that the reader gives: held fields and views mixed.
    EXPECT_EQ(fields[static_cast<std::size_t>(n - 1)], row.Field(n)) << "field " << n;
    if (n <= row.field_count()) out.fields.emplace_back(row.Field(n));
  }
  return out;
}

// Counts the reads of a file and can make the Nth one fail.
class CountingFile final : public File {
 public:
  // The base class is initialized before file_, so file->path() is read before the pointer is
  // moved away. Reads are counted from 1, so the default of 0 makes none of them fail.
  explicit CountingFile(std::unique_ptr<File> file, int fail_on_read = 0)
      : File(file->path()), file_(std::move(file)), fail_on_read_(fail_on_read) {}

  void Seek(std::uint64_t offset) override { file_->Seek(offset); }
  std::size_t Read(void* data, std::size_t size) override {
    // Throws in place of the real read: the wrapped file is not touched, and the error carries the
    // path taken from it.
    if (++reads_ == fail_on_read_) throw FileError(FileCause::kHardwareIo, path());
    return file_->Read(data, size);
  }
  void Write(const void* data, std::size_t size) override { file_->Write(data, size); }
  std::uint64_t Length() override { return file_->Length(); }
  void SetLength(std::uint64_t length) override { file_->SetLength(length); }
  void Flush() override { file_->Flush(); }
  void Close() override { file_->Close(); }

  int reads() const { return reads_; }

 private:
  std::unique_ptr<File> file_;
  int fail_on_read_;
  int reads_ = 0;
};

class CsvReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<File> Open(std::string bytes) {
    return MemoryFileSystem::FileOf("/p/TAGNAME.CSV", std::move(bytes));
  }

  std::vector<Row> ReadAll(std::string bytes) {
    auto file = Open(std::move(bytes));
    CsvReader reader(*file);
    std::vector<Row> rows;
    TextRow row;
    while (reader.Next(row)) rows.push_back(Copy(row));
    return rows;
  }
};

// Short rows adding up to exactly `bytes` bytes (at least 3), each ending in CR LF.
std::string Padding(std::size_t bytes) {
  std::string out;
  while (bytes - out.size() > 200) out += std::string(98, 'p') + "\r\n";
  // The last row takes what the 100-byte rows left over. For 450 bytes the loop stops after three
  // rows with 150 left, and this adds 148 letters and CR LF. Stopping at 200 or less keeps the
  // unsigned subtraction from wrapping.
  out += std::string(bytes - out.size() - 2, 'q') + "\r\n";
  return out;
}

// A quote opens a quoted field only as the field's first byte; after the closing quote, further
// text is appended as it is, later quotes included. A row ends at LF or CR LF, while any other CR
// is data. An empty line is a row with one empty field, but the line end of the last row starts no
// further row.
TEST_F(CsvReaderTest, FieldsAndRows) {
  struct Case {
    std::string bytes;
    std::vector<Row> rows;
  } cases[] = {
      {"", {}},
      {"\r\n", {{1, {""}}}},
      {"\n\n", {{1, {""}}, {2, {""}}}},
      {"a,\"b,c\",d\r\n", {{1, {"a", "b,c", "d"}}}},
      {"\"say \"\"hi\"\"\",\"\"\"\"", {{1, {"say \"hi\"", "\""}}}},
      {"\"ab\"cd,\"x\" y\"z\",e", {{1, {"abcd", "x y\"z\"", "e"}}}},
      {"a\"b,c\"d,e\"", {{1, {"a\"b", "c\"d", "e\""}}}},
      {" \"a\",b", {{1, {" \"a\"", "b"}}}},
      {"a\r\nb\nc\rd\r\ne", {{1, {"a"}}, {2, {"b"}}, {3, {"c\rd"}}, {4, {"e"}}}},
      {"a\r", {{1, {"a\r"}}}},
      {"\r\"x\",\r\r\n", {{1, {"\r\"x\"", "\r"}}}},
      {"\"x\r\ny\nz\",w\r\nnext\r\n", {{1, {"x\r\ny\nz", "w"}}, {4, {"next"}}}},
      {"\"x\"\r\n\"\r\n\"\n", {{1, {"x"}}, {2, {"\r\n"}}}},
      {",,\r\na,,b,", {{1, {"", "", ""}}, {2, {"a", "", "b", ""}}}},
      {"\"abc\r\ndef,g", {{1, {"abc\r\ndef,g"}}}},
      {"\"ab\"\"", {{1, {"ab\""}}}},
      {"a\0b,\0\r\n\0"s, {{1, {"a\0b"s, "\0"s}}, {2, {"\0"s}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes), c.rows) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(CsvReaderTest, MissingColumnsAndBlankRows) {
  auto file = Open("a,b\r\n,\"\",\r\n \r\n\"\"\r\n\" \",\r\n");
  CsvReader reader(*file);
  TextRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.field_count(), 2);
  EXPECT_EQ(row.Field(2), "b");
  EXPECT_EQ(row.Field(3), "");
  EXPECT_EQ(row.Field(0), "");
  EXPECT_EQ(row.Field(-1), "");
  EXPECT_FALSE(row.IsBlank());
  const bool blank[] = {true, false, true, false};
  for (bool expected : blank) {
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.IsBlank(), expected) << row.line_number();
  }
  EXPECT_FALSE(reader.Next(row));
  EXPECT_FALSE(reader.Next(row));
}

TEST_F(CsvReaderTest, RowsAcrossTheBufferBoundary) {
  // Every byte of the special row, and each of its line-end bytes, falls once on the boundary.
  const std::string special = "x,\"a\"\"b\r\nc\",d\r\n";
  // k is how many bytes before the buffer's end the special row starts. With 15 bytes in the row,
  // k = 15 ends it exactly at the boundary and k = 16 puts the boundary inside "last".
  for (std::size_t k = 1; k <= special.size() + 1; ++k) {
    const std::string padding = Padding(CsvReader::kBufferBytes - k);
    const std::size_t padding_rows =
        static_cast<std::size_t>(std::count(padding.begin(), padding.end(), '\n'));
    const std::vector<Row> rows = ReadAll(padding + special + "last");
    ASSERT_EQ(rows.size(), padding_rows + 2) << k;
    const std::int64_t line = static_cast<std::int64_t>(padding_rows) + 1;
    // The padding has no quotes, so each LF in it is one row. The special row contains a quoted
    // line end and so takes two lines, which puts "last" at line + 2.
    EXPECT_EQ(rows[padding_rows], (Row{line, {"x", "a\"b\r\nc", "d"}})) << k;
    EXPECT_EQ(rows[padding_rows + 1], (Row{line + 2, {"last"}})) << k;
  }
}

TEST_F(CsvReaderTest, ManyRowsFewReads) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) {
    bytes += "tag" + std::to_string(i) + ",\"" + std::string(60, 'v') + "\"\r\n";
  }
  CountingFile file(Open(bytes));
  CsvReader reader(file);
  TextRow row;
  int rows = 0;
  while (reader.Next(row)) {
    ASSERT_EQ(row.Field(1), "tag" + std::to_string(rows));
    ++rows;
  }
  EXPECT_EQ(rows, 1000);
  // About 70 KB through a 64 KiB buffer.
  EXPECT_LE(file.reads(), 4);
}

// The rows of a GBK file are cut in one pass over the buffer where they can be; those of a UTF-8
// file (which ASCII bytes do not change) always byte run by byte run. Both must give the same rows
// for any bytes: random files of the bytes that matter, some longer than the buffer, some with
// rows too long.
TEST_F(CsvReaderTest, OnePassCutsRowsAsTheByteRunReadingDoes) {
  // '-' and '+' come near the stops in value and pass the quick test of a word for them; the
  // longer pieces carry fields and runs of them across the words of the marks.
  const std::string pieces[] = {
      "a",        "bc",   ",",   "\"", "\"\"", "\r",       "\n",
      "\r\n",     " ",    "\0"s, "-",  "+",    ",,,,,,,,", std::string(29, 'y'),
      "\r\n\r\n", "\",\""};
  std::mt19937 random(25);
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    const int count = file % 50 == 0 ? 40000 : static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      bytes += random() % 2000 == 0 ? std::string(kMaxRowBytes / 2, 'x')
                                    : pieces[random() % std::size(pieces)];
    }
    const auto read = [&](const std::string& content) {
      std::vector<std::string> rows;
      auto in = Open(content);
      CsvReader reader(*in);
      TextRow row;
      while (reader.Next(row)) {
        rows.push_back(::testing::PrintToString(Copy(row)) + (row.too_long() ? " long" : "") +
                       (row.IsBlank() ? " blank" : ""));
      }
      return rows;
    };
    ASSERT_EQ(read(bytes), read("\xEF\xBB\xBF" + bytes)) << file;
  }
}

TEST_F(CsvReaderTest, ReadErrorReachesTheCaller) {
  CountingFile file(Open(Padding(CsvReader::kBufferBytes) + "more\r\n"), 2);
  CsvReader reader(file);
  TextRow row;
  try {
    while (reader.Next(row)) {
    }
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.cause(), FileCause::kHardwareIo);
    EXPECT_EQ(e.path(), "/p/TAGNAME.CSV");
  }
}

TEST_F(CsvReaderTest, TooLongRowsAreSkippedToTheirEnd) {
  const std::string at_limit(kMaxRowBytes, 'a');
  struct Case {
    std::string bytes;
    std::vector<bool> too_long;
    std::vector<Row> rows;  // the rows read, a too-long one without fields
  } cases[] = {
      {at_limit + "\r\n" + at_limit + "\n" + at_limit,
       {false, false, false},
       {{1, {at_limit}}, {2, {at_limit}}, {3, {at_limit}}}},
      {at_limit + "b\r\nnext", {true, false}, {{1, {}}, {2, {"next"}}}},
      {std::string(10'000'000, 'x') + "\r\nnext,1\r\n",
       {true, false},
       {{1, {}}, {2, {"next", "1"}}}},
      // Quoted line ends and commas inside the long row do not end it early.
      {"\"" + std::string(kMaxRowBytes, '\n') + ",\r\n\",z\r\nnext",
       {true, false},
       {{1, {}}, {static_cast<std::int64_t>(kMaxRowBytes) + 3, {"next"}}}},
      // An unclosed quote runs to the end of the file.
      {"a\r\n\"" + std::string(kMaxRowBytes, 'y') + "\r\nb,c\r\n",
       {false, true},
       {{1, {"a"}}, {2, {}}}},
  };
  for (const Case& c : cases) {
    auto file = Open(c.bytes);
    CsvReader reader(*file);
    TextRow row;
    std::vector<bool> too_long;
    std::vector<Row> rows;
    while (reader.Next(row)) {
      too_long.push_back(row.too_long());
      rows.push_back(Copy(row));
    }
    EXPECT_EQ(too_long, c.too_long) << c.bytes.size();
    EXPECT_EQ(rows, c.rows) << c.bytes.size();
  }
}

TEST_F(CsvReaderTest, TooLongRowStillKnowsWhetherItIsBlank) {
  auto file =
      Open(std::string(kMaxRowBytes + 1, ',') + "\r\n" + std::string(kMaxRowBytes, ',') + "x");
  CsvReader reader(*file);
  TextRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_TRUE(row.too_long());
  EXPECT_TRUE(row.IsBlank());
  ASSERT_TRUE(reader.Next(row));
  EXPECT_TRUE(row.too_long());
  EXPECT_FALSE(row.IsBlank());
}

TEST_F(CsvReaderTest, Utf8FileIsConvertedToGbk) {
  auto file = Open(
      "\xEF\xBB\xBF"
      "名称,变量类型,\"说明,“引号”\"\r\n"
      "a😀b,\xFF\xFE,\xE4\xB8,\xAD\r\n");
  CsvReader reader(*file);
  EXPECT_TRUE(reader.utf8());
  TextRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.line_number(), 1);
  EXPECT_EQ(Copy(row).fields,
            (std::vector<std::string>{S("名称"_gbk), S("变量类型"_gbk), S("说明,“引号”"_gbk)}));
  EXPECT_EQ(row.replaced_characters(), 0u);
  ASSERT_TRUE(reader.Next(row));
  // A truncated sequence at a field's end is not joined with the next field's bytes.
  EXPECT_EQ(Copy(row).fields, (std::vector<std::string>{"a?b", "??", "??", "?"}));
  EXPECT_EQ(row.replaced_characters(), 6u);
  EXPECT_FALSE(reader.Next(row));
}

TEST_F(CsvReaderTest, GbkFileIsTakenAsItIs) {
  const std::string gbk = S("名称"_gbk) + ",\xEF\xBB\xBF";
  for (const std::string& bytes : {gbk, "\xEF\xBB"s}) {
    auto file = Open(bytes);
    CsvReader reader(*file);
    EXPECT_FALSE(reader.utf8());
    TextRow row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.Field(1), bytes.substr(0, bytes.find(',')));
    EXPECT_EQ(row.replaced_characters(), 0u);
  }
  // Not the mark, but valid UTF-8 (U+FEFE).
  auto near_mark = Open("\xEF\xBB\xBE,a");
  EXPECT_TRUE(CsvReader(*near_mark).utf8_without_mark());
  auto file = Open("\xEF\xBB\xBF");
  CsvReader reader(*file);
  EXPECT_TRUE(reader.utf8());
  EXPECT_FALSE(reader.utf8_without_mark());
  TextRow row;
  EXPECT_FALSE(reader.Next(row));
}

}  // namespace
}  // namespace tavorin
