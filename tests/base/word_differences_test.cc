#include "base/word_differences.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace tavorin {
namespace {

constexpr std::size_t kSize = 1024;
using Bits = std::array<std::uint64_t, kSize / 512>;
using MarkFunction = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                              std::uint64_t*);

// One byte changed at the edges of words, lanes and blocks: only its word's bit is set, and the
// bits set before stay set.
TEST(WordDifferencesTest, MarksTheWordOfEachChangedByte) {
  for (const MarkFunction mark : {&MarkDifferingWords, &MarkDifferingWordsOneByOne}) {
    for (const std::size_t at : {0, 7, 8, 15, 16, 63, 64, 511, 512, 520, 1023}) {
      std::array<std::uint8_t, kSize> a{};
      std::array<std::uint8_t, kSize> b{};
      b[at] = 0x80;
      Bits bits{};
      bits[1] |= std::uint64_t{1} << 63;  // word 127, set already
      mark(a.data(), b.data(), kSize, bits.data());
      Bits expected{};
      expected[1] |= std::uint64_t{1} << 63;
      expected[at / 512] |= std::uint64_t{1} << (at / 8 % 64);
      EXPECT_EQ(bits, expected) << "byte " << at;
    }
  }
}

// Records that differ in a few random bytes, in many, or in none: the lanes mark what the words
// one by one mark.
TEST(WordDifferencesTest, LanesAgreeWithWordsOneByOne) {
  std::mt19937 random(25);
  for (int round = 0; round < 2000; ++round) {
    std::array<std::uint8_t, kSize> a;
    for (auto& byte : a) byte = static_cast<std::uint8_t>(random());
    std::array<std::uint8_t, kSize> b = a;
    const int changes = round % 4 == 0 ? 0 : static_cast<int>(random() % (round % 2 ? 4 : 400));
    for (int i = 0; i < changes; ++i) b[random() % kSize] ^= static_cast<std::uint8_t>(random());
    Bits lanes{};
    Bits one_by_one{};
    MarkDifferingWords(a.data(), b.data(), kSize, lanes.data());
    MarkDifferingWordsOneByOne(a.data(), b.data(), kSize, one_by_one.data());
    ASSERT_EQ(lanes, one_by_one) << "round " << round;
  }
}

}  // namespace
}  // namespace tavorin
