// The naming of the bytes that no column carries, which the import resets, and the comparison
// that finds them.
#include <gtest/gtest.h>

#include <random>

#include "base/gbk.h"
#include "import/previous_records.h"
#include "layout/column_layout.h"
#include "support/gbk_text.h"
#include "support/project_files.h"

namespace tavorin {
namespace {

using namespace field;

// A byte is named by the column of the old record's type that holds it, else by the first type's
// column that does, by the flag of a limit, or as the 4-byte words of the run that no column of
// any type holds; the name reaches to the end of that field or run.
TEST(ResetBytesTest, NamesTheFieldOfAByte) {
  struct Case {
    int old_type;
    std::size_t byte;
    std::string_view name;
    std::size_t end;
  };
  const Case cases[] = {
      {0, 288, "最大值"_gbk, 292},        // no column of a discrete tag; an integer's
      {1, 116, "初始值"_gbk, 120},        // the real behind the initial integer, in its column
      {3, 108, "初始值"_gbk, 112},        // a discrete's initial value in a message tag
      {4, 400, "是否记录"_gbk, 404},      // the old type's header of the field
      {3, 400, "记录数据方式"_gbk, 404},  // no column of its own: the first type's
      {1, 472, "高高报警限(启用)"_gbk, 476}, {1, 316, "字节316–319"_gbk, 320},
      {2, 502, "字节500–535"_gbk, 536},  // the whole run, by its words
      {-1, 900, "起始优先级"_gbk, 904},  // a record of no user type
      {9, 980, "报警扩展域1"_gbk, 996},
  };
  for (const Case& c : cases) {
    const ResetBytes::Named named = ResetBytes::NameOf(c.byte, c.old_type);
    EXPECT_EQ(named.name, c.name) << c.old_type << " " << c.byte << " " << GbkToUtf8(named.name);
    EXPECT_EQ(named.end, c.end) << c.old_type << " " << c.byte;
  }
}

// The fields are listed in the order found, each once; a record counts once however many it
// holds; bytes that a column carries (a text up to the longer of its two texts and its NUL) or
// that the id holds are no such bytes.
TEST(ResetBytesTest, ListsTheFieldsInTheOrderFound) {
  ResetBytes reset;
  const TagRecord made = MakeTag(TagType::kMemoryDiscrete, "a");
  TagRecord old = made;
  old.SetInt(kId, 999);
  reset.Compare(old, made);
  old.SetText(kDescription, "abc");  // the new record's text is empty: carried up to its NUL
  reset.Compare(old, made);
  EXPECT_EQ(reset.tags(), 0);

  old.data()[kDescription.offset + 5] = 'x';  // behind the longer text's NUL
  old.SetReal(kMaxValue, 1.0f);
  old.data()[317] = 1;
  reset.Compare(old, made);
  TagRecord other = made;
  other.SetReal(kHighLimit, 2.0f);
  other.SetReal(kMaxValue, 3.0f);
  reset.Compare(other, made);
  EXPECT_EQ(reset.tags(), 2);
  EXPECT_EQ(reset.Fields(), S("变量描述、最大值、字节316–319、高报警限"_gbk));

  // Past twelve fields, the rest are counted.
  for (std::size_t b = 600; b < 1024; b += 8) old.data()[b] ^= 0x5A;
  reset.Compare(old, made);
  EXPECT_EQ(reset.tags(), 3);
  const std::string fields = reset.Fields();
  EXPECT_EQ(fields.substr(0, S("变量描述、最大值、字节316–319、高报警限、"_gbk).size()),
            S("变量描述、最大值、字节316–319、高报警限、"_gbk));
  EXPECT_NE(fields.find("等"_gbk), std::string::npos) << GbkToUtf8(fields);
}

// The words found to differ are exactly those holding a differing byte, the id left out.
TEST(ResetBytesTest, FindsTheWordsThatDiffer) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    TagRecord a;
    for (std::size_t b = 0; b < TagRecord::kSize; ++b)
      a.data()[b] = static_cast<std::uint8_t>(random());
    TagRecord b = a;
    const int changes = static_cast<int>(random() % 6);
    for (int k = 0; k < changes; ++k) b.data()[random() % TagRecord::kSize] ^= 1 + random() % 255;
    const DifferingWords words = WordsThatDiffer(a, b);
    for (std::size_t w = 0; w < DifferingWords::kWords; ++w) {
      bool differs = false;
      for (std::size_t i = w == 0 ? 4 : w * 8; i < w * 8 + 8; ++i)
        differs |= a.data()[i] != b.data()[i];
      EXPECT_EQ(words.Has(w), differs) << round << " " << w;
    }
  }
}

}  // namespace
}  // namespace tavorin
