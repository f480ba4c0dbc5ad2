#include "base/field_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tavorin {
namespace {

using namespace std::string_literals;

struct Marks {
  std::vector<std::uint64_t> commas;
  std::vector<std::uint64_t> stops;
  bool operator==(const Marks&) const = default;
};

// Byte by byte, as the marks are defined.
Marks Expected(const std::string& bytes) {
  const std::size_t words = (bytes.size() + 63) / 64;
  Marks marks{std::vector<std::uint64_t>(words), std::vector<std::uint64_t>(words)};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (bytes[i] == ',') marks.commas[i / 64] |= bit;
    if (bytes[i] == '"' || bytes[i] == '\n') marks.stops[i / 64] |= bit;
  }
  return marks;
}

// The bytes are copied to the end of a block of their own size, so that a read behind them is
// a fault under the sanitizers; the words behind the marks stay as they were.
Marks Marked(FieldMarker mark, const std::string& bytes) {
  const std::size_t words = (bytes.size() + 63) / 64;
  auto copy = std::make_unique<char[]>(bytes.size());
  bytes.copy(copy.get(), bytes.size());
  Marks marks{std::vector<std::uint64_t>(words + 1, 0xA5),
              std::vector<std::uint64_t>(words + 1, 0x5A)};
  mark(copy.get(), bytes.size(), marks.commas.data(), marks.stops.data());
  EXPECT_EQ(marks.commas.back(), 0xA5u);
  EXPECT_EQ(marks.stops.back(), 0x5Au);
  marks.commas.pop_back();
  marks.stops.pop_back();
  return marks;
}

// Every way of marking there is on this processor, on random texts of the bytes that matter and
// their neighbours in value (CR, '!', '#', '+', '-', bytes with the high bit), of every length
// around the ends of words and lanes.
TEST(FieldMarksTest, EveryWayMarksEachCommaQuoteAndLineFeed) {
  const std::string bytes_that_matter = ",\"\n\r!#+-\x80\xAC\xA2\x8A\xFF a\0"s;
  std::mt19937 random(25);
  for (std::size_t size = 0; size < 300; ++size) {
    for (int round = 0; round < 8; ++round) {
      std::string bytes(size, 'x');
      for (char& c : bytes) {
        if (random() % 3 != 0) c = bytes_that_matter[random() % bytes_that_matter.size()];
      }
      const Marks expected = Expected(bytes);
      ASSERT_EQ(Marked(&MarkFieldBytes, bytes), expected) << "size " << size;
      for (const FieldMarker mark : FieldMarkers()) {
        ASSERT_EQ(Marked(mark, bytes), expected) << "size " << size;
      }
    }
  }
}

}  // namespace
}  // namespace tavorin
