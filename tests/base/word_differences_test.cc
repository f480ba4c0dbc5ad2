#include "base/word_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace tavorin {
namespace {

constexpr std::size_t kSize = 1024;
constexpr std::size_t kBlocks = kSize / 64;
using Bytes = std::array<std::uint64_t, kBlocks>;
using MarkFunction = std::uint64_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                       std::uint64_t*);

// One byte changed at the edges of words, lanes and blocks: only its bit and its block's are set.
TEST(WordDifferencesTest, MarksEachChangedByteAndItsBlock) {
  for (const MarkFunction mark :
       {&MarkDifferingBytes, &MarkDifferingBytesIn16ByteLanes, &MarkDifferingBytesOneByOne}) {
    for (const std::size_t at : {0, 7, 8, 15, 16, 63, 64, 511, 512, 520, 1023}) {
      std::array<std::uint8_t, kSize> a{};
      std::array<std::uint8_t, kSize> b{};
      b[at] = 0x80;
      Bytes bytes{};
      const std::uint64_t blocks = mark(a.data(), b.data(), kSize, bytes.data());
      Bytes expected{};
      expected[at / 64] = std::uint64_t{1} << (at % 64);
      EXPECT_EQ(bytes, expected) << "byte " << at;
      EXPECT_EQ(blocks, std::uint64_t{1} << (at / 64)) << "byte " << at;
    }
  }
}

// Records that differ in a few random bytes, in many, or in none, aligned or not: the lanes of
// each width mark what the words one by one mark.
TEST(WordDifferencesTest, LanesAgreeWithWordsOneByOne) {
  std::mt19937 random(25);
  alignas(16) std::array<std::uint8_t, kSize + 16> a_bytes;
  alignas(16) std::array<std::uint8_t, kSize + 16> b_bytes;
  for (int round = 0; round < 2000; ++round) {
    // Every other round one of them, or both, off the 16-byte boundary.
    std::uint8_t* a = a_bytes.data() + (round % 2 == 0 ? 0 : round % 3);
    std::uint8_t* b = b_bytes.data() + (round % 2 == 0 ? 0 : round % 5);
    for (std::size_t i = 0; i < kSize; ++i) a[i] = static_cast<std::uint8_t>(random());
    std::copy(a, a + kSize, b);
    const int changes = round % 4 == 0 ? 0 : static_cast<int>(random() % (round % 3 ? 4 : 400));
    for (int i = 0; i < changes; ++i) b[random() % kSize] ^= static_cast<std::uint8_t>(random());
    // Now and then an odd number of blocks, which the widest lanes take two at a time.
    const std::size_t size = round % 7 == 0 ? kSize - 64 : kSize;
    Bytes one_by_one{};
    const std::uint64_t blocks = MarkDifferingBytesOneByOne(a, b, size, one_by_one.data());
    for (const MarkFunction mark : {&MarkDifferingBytes, &MarkDifferingBytesIn16ByteLanes}) {
      Bytes lanes{};
      ASSERT_EQ(mark(a, b, size, lanes.data()), blocks) << "round " << round;
      ASSERT_EQ(lanes, one_by_one) << "round " << round;
    }
  }
}

// A word is marked when any of its bytes is.
TEST(WordDifferencesTest, WordsOfBytes) {
  EXPECT_EQ(WordsOfBytes(0), 0u);
  EXPECT_EQ(WordsOfBytes(1), 1u);
  EXPECT_EQ(WordsOfBytes(0x80), 1u);
  EXPECT_EQ(WordsOfBytes(0x100), 2u);
  EXPECT_EQ(WordsOfBytes(std::uint64_t{1} << 63), 0x80u);
  EXPECT_EQ(WordsOfBytes(0x8000000000010001u), 0x85u);
  EXPECT_EQ(WordsOfBytes(~std::uint64_t{0}), 0xFFu);
}

}  // namespace
}  // namespace tavorin
