#include "import/tag_rows.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavorin {
namespace {

// RecordName is record.Text(field::kName): for every length of the name, its bytes any of those
// next to a zero byte in a word's arithmetic (1, 0x80, 0xFF), bytes that are not NUL behind its
// NUL, and the field full without one.
TEST(RecordNameTest, IsTheNameField) {
  const Field f = field::kName;
  for (const std::uint8_t filler :
       {std::uint8_t{1}, std::uint8_t{0x41}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
    for (std::size_t length = 0; length <= f.width; ++length) {
      TagRecord record;
      for (std::size_t i = 0; i < TagRecord::kSize; ++i) record.data()[i] = filler;
      if (length < f.width) record.data()[f.offset + length] = 0;
      EXPECT_EQ(RecordName(record), record.Text(f)) << int{filler} << " " << length;
      EXPECT_EQ(RecordName(record).size(), length);
    }
  }
}

}  // namespace
}  // namespace tavorin
