#include "import/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavorin {
namespace {

// Names of every length up to 40 bytes, many alike but for a byte or their length, through
// several growths of the table or none: each keeps its number and is found again; no other name
// is.
TEST(NameTableTest, NumbersEveryNameOnceAndFindsItAgain) {
  std::vector<std::string> names = {"", std::string(1, '\0'), std::string(2, '\0'), "a", "a\0"};
  names[4].push_back('\0');
  for (int n = 0; n < 5000; ++n) {
    std::string name = "tag_" + std::to_string(n);
    names.push_back(name);
    names.push_back(name + std::string(static_cast<std::size_t>(n % 36 + 1), 'x'));
  }
  // Without a reservation, reserved for them all, and reserved for a few, then more halfway.
  for (const std::size_t reserved : {std::size_t{0}, names.size(), std::size_t{10}}) {
    NameTable table;
    table.Reserve(reserved);
    for (std::size_t i = 0; i < names.size(); ++i) {
      bool added = false;
      EXPECT_EQ(table.Add(names[i], added), i) << i;
      EXPECT_TRUE(added) << i;
      if (reserved == 10 && i == names.size() / 2) table.Reserve(names.size());
    }
    EXPECT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      bool added = true;
      EXPECT_EQ(table.Add(names[i], added), i);
      EXPECT_FALSE(added);
      EXPECT_EQ(table.Find(names[i]), i);
      EXPECT_EQ(table.Name(static_cast<std::uint32_t>(i)), names[i]);
    }
    for (const std::string_view absent : {"tag_5000", "tag_1y", "b", "tag_12xx"}) {
      EXPECT_EQ(table.Find(absent), NameTable::kNotFound) << absent;
    }
  }
  EXPECT_EQ(NameTable().Find("a"), NameTable::kNotFound);
}

}  // namespace
}  // namespace tavorin
