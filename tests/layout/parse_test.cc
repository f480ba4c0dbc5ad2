#include "layout/parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "layout/column_value.h"

namespace tavorin {
namespace {

TEST(ParseTest, IntegerPrefix) {
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"42", 42},
      {"  42", 42},
      {"\t-7", -7},
      {"+5", 5},
      {"42kg", 42},
      {"12.7", 12},
      {"-3.9", -3},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"\"5\"", 0},
      {"1e3", 1},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483648},
      {"-99999999999999999999", -2147483648},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseIntegerPrefix(text), value) << text;
}

TEST(ParseTest, RealPrefix) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const std::pair<std::string_view, float> cases[] = {
      {"12.7", 12.7f},      {" -3.5", -3.5f},
      {"1e3", 1000.0f},     {"1E-2x", 0.01f},
      {".5", 0.5f},         {"5.", 5.0f},
      {"1e", 1.0f},         {"1e+", 1.0f},
      {"100.0000", 100.0f}, {"", 0.0f},
      {"abc", 0.0f},        {".", 0.0f},
      {"\"1\"", 0.0f},      {"inf", 0.0f},
      {"nan", 0.0f},        {"0x10", 0.0f},
      {"1e-50", 0.0f},      {"1e39", kMax},
      {"-1e400", -kMax},    {"340282346638528859811704183484516925440.0000", kMax},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseRealPrefix(text), value) << text;
  EXPECT_TRUE(std::signbit(ParseRealPrefix("-0")));
  EXPECT_EQ(ParseRealPrefix(std::string(100000, '9') + "e-99990"), 1e10f);
}

// Decimals without an exponent take a shorter road; it gives what the general reading gives.
TEST(ParseTest, ShortDecimalsReadAsTheGeneralReadingDoes) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    // Leading zeros now and then, the digits, and a point among them.
    std::string text(random() % 8 == 0 ? random() % 12 : 0, '0');
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    const std::size_t point = random() % (text.size() + 1);
    if (random() % 4 != 0) text.insert(text.begin() + static_cast<std::ptrdiff_t>(point), '.');
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Something behind the number now and then, which the reading does not take.
    const std::size_t end = text.size();
    if (random() % 4 == 0) text += "xe,"[random() % 3];
    PrefixRead read;
    ASSERT_EQ(ParseRealPrefix(text, &read), static_cast<float>(value)) << text;
    ASSERT_EQ(read.end, end) << text;
  }
}

// The short reading takes the numbers as the export writes them, and nothing that the general
// readings take otherwise: where it reads a text, it gives their values, and the general reading
// of a real takes the whole text.
TEST(ParseTest, ShortDecimalsAgreeWithTheGeneralReadings) {
  std::mt19937_64 random(25);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (random() % 2 == 0) {
      // As the export writes: a whole number, or a float with four decimals.
      char buffer[kMaxNumberBytes];
      const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      const double scale = std::pow(10.0, static_cast<double>(random() % 12));
      const auto f = static_cast<float>(static_cast<double>(random() % 2000000 - 1000000) / scale);
      char* end = random() % 2 == 0 ? PutFixed(random() % 8 == 0 ? value : f, buffer)
                                    : PutInteger(static_cast<std::int32_t>(random()), buffer);
      text.assign(buffer, end);
    } else {
      const char chars[] = "0123456789.-+ e";
      text.resize(random() % 14);
      for (char& c : text) c = chars[random() % (std::size(chars) - 1)];
    }
    ShortDecimal number;
    if (!ReadShortDecimal(text, number)) continue;
    PrefixRead read;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(number.Real()),
              std::bit_cast<std::uint32_t>(ParseRealPrefix(text, &read)))
        << text;
    ASSERT_TRUE(read.end == text.size() && !read.out_of_range) << text;
    ASSERT_EQ(number.Integer(), ParseIntegerPrefix(text)) << text;
    ASSERT_EQ(number.point, text.find('.') != std::string::npos) << text;
  }
  for (const std::string_view text : {"0", "-63", "12.5000", "-0.0000", "999999999.9999"}) {
    ShortDecimal number;
    EXPECT_TRUE(ReadShortDecimal(text, number)) << text;
  }
  for (const std::string_view text :
       {"", "-", "+1", " 1", "1.5", "1.50000", "1234567890", ".5000"}) {
    ShortDecimal number;
    EXPECT_FALSE(ReadShortDecimal(text, number)) << text;
  }
}

}  // namespace
}  // namespace tavorin
