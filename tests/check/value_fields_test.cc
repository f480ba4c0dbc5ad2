// The check renders a column only where the two records differ in the fields of its value: two
// records that agree in those fields must give it the same value, whatever their other bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "check/value_fields.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

// Random words, small numbers among them, so that device kinds, modes and codes take the values
// that select something (a device kind of 7, the piecewise mode) as often as others.
void Randomize(TagRecord& record, std::mt19937& random) {
  for (std::size_t b = 0; b < TagRecord::kSize; b += 4) {
    const std::uint32_t bits = random();
    std::uint32_t word = bits % 2 == 0 ? bits / 2 % 10 : random();
    // Texts of any length: a NUL here and there, or none.
    if (bits % 16 < 2) word &= ~(0xFFu << (8 * (bits / 16 % 4)));
    for (std::size_t i = 0; i < 4; ++i)
      record.data()[b + i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}

TEST(ValueFieldsTest, RecordsThatAgreeInTheFieldsOfAColumnGiveItOneValue) {
  std::mt19937 random(25);
  for (int t = 0; t < kUserTagTypes; ++t) {
    const Layout& layout = LayoutOf(static_cast<TagType>(t));
    for (const Column& column : layout.columns) {
      const ValueFields fields = FieldsOfValue(column, layout);
      for (int round = 0; round < 100; ++round) {
        TagRecord a;
        TagRecord b;
        Randomize(a, random);
        Randomize(b, random);
        a.SetInt(field::kType, t);  // as the layout's records are
        b.SetInt(field::kType, t);
        for (std::size_t i = 0; i < fields.count; ++i) {
          const Field f = fields.fields[i];
          std::copy_n(a.data() + f.offset, f.width, b.data() + f.offset);
        }
        ASSERT_TRUE(fields.Agree(a, b));
        ASSERT_TRUE(SameValue(ValueOf(column, layout, a), ValueOf(column, layout, b)))
            << t << " " << GbkToUtf8(column.header);
      }
    }
  }
}

// Two whole numbers are written alike exactly when WholeNumberOf gives them the same number.
TEST(ValueFieldsTest, WholeNumbersOfOneTextAreTheSameNumber) {
  const float limit = 9223372036854775808.0f;  // 2^63
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.75f,
                               -0.75f,
                               1.0f,
                               -1.0f,
                               1.5f,
                               2.5e9f,
                               -2.5e9f,
                               limit,
                               -limit,
                               1e30f,
                               -1e30f,
                               NAN,
                               -NAN,
                               INFINITY,
                               -INFINITY,
                               1000.25f,
                               1000.0f,
                               std::nextafter(limit, 0.0f),
                               -std::nextafter(limit, 0.0f)};
  std::mt19937 random(63);
  for (int i = 0; i < 200; ++i) {
    std::uint32_t bits = random();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 4.0f);
  }
  for (const float a : values) {
    for (const float b : values) {
      std::string ta;
      std::string tb;
      AppendWholeNumber(a, ta);
      AppendWholeNumber(b, tb);
      EXPECT_EQ(WholeNumberOf(a) == WholeNumberOf(b), ta == tb) << ta << " " << tb;
    }
  }
}

// Where a column is a whole number, SameWholeNumber tells whether the two records render it alike,
// as the check's general comparison of the rendered texts does; elsewhere it is never true.
TEST(ValueFieldsTest, SameWholeNumberIsTheSameRenderedText) {
  std::mt19937 random(7);
  int whole_columns = 0;
  for (int t = 0; t < kUserTagTypes; ++t) {
    const Layout& layout = LayoutOf(static_cast<TagType>(t));
    for (const Column& column : layout.columns) {
      const ValueFields fields = FieldsOfValue(column, layout);
      whole_columns += fields.whole_number ? 1 : 0;
      for (int round = 0; round < 200; ++round) {
        TagRecord a;
        TagRecord b;
        Randomize(a, random);
        Randomize(b, random);
        a.SetInt(field::kType, t);
        b.SetInt(field::kType, t);
        if (fields.whole_number) {
          // Quarters around a few whole numbers, so that many pairs show the same one.
          const auto quarter = [&] {
            return static_cast<float>(static_cast<int>(random() % 17) - 8) / 4.0f;
          };
          a.SetReal(fields.fields[0], quarter());
          b.SetReal(fields.fields[0], round % 8 == 0 ? a.Real(fields.fields[0]) : quarter());
        }
        std::string ta;
        std::string tb;
        AppendValueText(ValueOf(column, layout, a), ta);
        AppendValueText(ValueOf(column, layout, b), tb);
        if (!fields.whole_number) {
          ASSERT_FALSE(fields.SameWholeNumber(a, b));
          continue;
        }
        ASSERT_EQ(fields.SameWholeNumber(a, b), ta == tb) << ta << " " << tb;
      }
    }
  }
  EXPECT_GT(whole_columns, 0);
}

}  // namespace
}  // namespace tavorin
