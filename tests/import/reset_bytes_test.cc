// The naming of the bytes that no column carries, which the import resets, and the comparison
// that finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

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

// The bytes of a record of `record`'s type that its columns carry, one by one: the id and type,
// each column's fields, a text up to the longer of its two texts with the NUL behind it.
std::array<bool, TagRecord::kSize> CarriedBytes(const TagRecord& record, const TagRecord& old) {
  std::array<bool, TagRecord::kSize> carried{};
  const auto mark = [&](Field f, std::size_t width) {
    for (std::size_t b = f.offset; b < f.offset + std::min<std::size_t>(width, f.width); ++b)
      carried[b] = true;
  };
  const auto mark_text = [&](Field f) {
    mark(f, std::max(record.Text(f).size(), old.Text(f).size()) + 1);
  };
  const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(kType)));
  mark(kId, kId.width);
  mark(kType, kType.width);
  for (const Column& column : layout.columns) {
    switch (column.conversion) {
      case Conversion::kTypeText:
        break;
      case Conversion::kText:
        mark_text(column.field);
        break;
      case Conversion::kDeviceName:
        mark_text(column.field);
        mark(kDeviceKind, kDeviceKind.width);
        break;
      case Conversion::kRegisterName:
        mark_text(record.Int(kDeviceKind) == kLongRegisterDeviceKind ? kLongRegisterName
                                                                     : kRegisterName);
        break;
      case Conversion::kInitialNumber:
        mark(kInitialInteger, kInitialInteger.width);
        mark(kInitialReal, kInitialReal.width);
        break;
      case Conversion::kConversionMode:
        mark(column.field, column.field.width);
        mark_text(kPiecewiseText);
        break;
      default:
        mark(column.field, column.field.width);
        break;
    }
  }
  if (layout.has_limit_flags) {
    for (const LimitFlag& flag : LimitFlags()) mark(flag.flag, flag.flag.width);
  }
  return carried;
}

// The fields as Fields() lists them.
std::string FieldsText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 12; ++i) {
    text += (i == 0 ? "" : S("、"_gbk)) + names[i];
  }
  if (names.size() > 12) text += S("等"_gbk) + std::to_string(names.size()) + S("处"_gbk);
  return text;
}

// The comparison, which passes over whole words, names what a walk over every byte names: random
// records of every type and both kinds of register, a few bytes changed anywhere (in texts and
// around their NULs too), now and then the old record of another type. Compared one by one, and
// all of them by one comparison, which passes over the records that differ in fields named before.
TEST(ResetBytesTest, NamesWhatAWalkOverEveryByteNames) {
  std::mt19937 random(11);
  ResetBytes all;
  std::vector<std::string> all_names;
  std::int64_t all_tags = 0;
  for (int round = 0; round < 3000; ++round) {
    const auto type = static_cast<TagType>(random() % kUserTagTypes);
    TagRecord made = MakeTag(type, "t");
    made.SetInt(kDeviceKind, random() % 2 == 0 ? kLongRegisterDeviceKind : 3);
    made.SetText(kDescription, std::string(random() % 20, 'd'));
    made.SetText(kRegisterName, std::string(random() % 8, 'r'));
    made.SetText(kLongRegisterName, std::string(random() % 8, 'l'));
    made.SetText(kPiecewiseText, std::string(random() % 8, 'p'));
    TagRecord old = made;
    if (random() % 4 == 0) old.SetInt(kType, static_cast<std::int32_t>(random() % 12) - 1);
    const int changes = static_cast<int>(random() % 5);
    for (int k = 0; k < changes; ++k) {
      // Half of them near the start of a text field, where its NUL lies.
      const std::size_t at =
          random() % 2 == 0
              ? random() % TagRecord::kSize
              : std::initializer_list<std::size_t>{kDescription.offset, kRegisterName.offset,
                                                   kLongRegisterName.offset, kPiecewiseText.offset}
                        .begin()[random() % 4] +
                    random() % 24;
      old.data()[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
    }
    const std::array<bool, TagRecord::kSize> carried = CarriedBytes(made, old);
    std::vector<std::string> names;
    for (std::size_t b = 0; b < TagRecord::kSize;) {
      if (carried[b] || old.data()[b] == made.data()[b]) {
        ++b;
        continue;
      }
      const ResetBytes::Named named = ResetBytes::NameOf(b, old.Int(kType));
      if (std::find(names.begin(), names.end(), named.name) == names.end()) {
        names.push_back(named.name);
      }
      b = named.end;
    }
    const std::string expected = FieldsText(names);
    ResetBytes reset;
    reset.Compare(old, made);
    ASSERT_EQ(reset.tags(), names.empty() ? 0 : 1) << round;
    ASSERT_EQ(reset.Fields(), expected)
        << round << " " << GbkToUtf8(reset.Fields()) << " | " << GbkToUtf8(expected);

    for (const std::string& name : names) {
      if (std::find(all_names.begin(), all_names.end(), name) == all_names.end()) {
        all_names.push_back(name);
      }
    }
    all_tags += names.empty() ? 0 : 1;
    all.Compare(old, made);
    ASSERT_EQ(all.tags(), all_tags) << round;
    ASSERT_EQ(all.Fields(), FieldsText(all_names)) << round;
  }
  EXPECT_GT(all_names.size(), 12u);
}

// Every field, and every run of bytes of no field, covers whole 4-byte words: the bytes of a word
// have one name, which the comparison relies on when it passes over the fields named before.
TEST(ResetBytesTest, TheBytesOfAWordHaveOneName) {
  for (int type = -1; type < kUserTagTypes; ++type) {
    for (std::size_t b = 0; b < TagRecord::kSize; ++b) {
      const ResetBytes::Named word = ResetBytes::NameOf(b / 4 * 4, type);
      const ResetBytes::Named byte = ResetBytes::NameOf(b, type);
      ASSERT_EQ(byte.name, word.name) << type << " " << b;
      ASSERT_EQ(byte.end, word.end) << type << " " << b;
    }
  }
}

}  // namespace
}  // namespace tavorin
