#include "base/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tavorin {
namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

using CrcFunction = std::uint32_t (*)(std::uint32_t, const void*, std::size_t);

// Every way, on random bytes at every alignment of a 16-byte block, whole and split at random
// points, continued from a random CRC: zlib's results.
TEST(Crc32Test, AgreesWithZlibWhateverTheLengthAlignmentAndSplit) {
  std::mt19937 random(25);
  std::vector<std::uint8_t> bytes(1 << 20);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const std::size_t lengths[] = {0,  1,  2,   7,   8,   9,   15,   16,   17,    31,     63,
                                 64, 65, 127, 128, 129, 191, 1000, 4096, 65537, 1000003};
  for (const CrcFunction crc : {&Crc32, &Crc32WithoutAvx, &Crc32ByTables}) {
    for (const std::size_t length : lengths) {
      for (std::size_t align = 0; align < 16; ++align) {
        const std::uint8_t* const p = bytes.data() + align;
        const std::size_t size = std::min(length, bytes.size() - align);
        const std::uint32_t start = static_cast<std::uint32_t>(random());
        ASSERT_EQ(crc(0, p, size), ZlibCrc(0, p, size)) << size << " at " << align;
        ASSERT_EQ(crc(start, p, size), ZlibCrc(start, p, size)) << size << " at " << align;
        const std::size_t split = size == 0 ? 0 : random() % (size + 1);
        ASSERT_EQ(crc(crc(0, p, split), p + split, size - split), ZlibCrc(0, p, size))
            << size << " split at " << split;
      }
    }
  }
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);  // the check value of this CRC-32
}

// Runs of one byte value, whose folded lanes carry the same bits: zlib's results too.
TEST(Crc32Test, AgreesWithZlibOnUniformRuns) {
  for (const std::uint8_t value : {0x00, 0xFF, 0x80}) {
    const std::vector<std::uint8_t> run(300, value);
    for (std::size_t size = 60; size <= run.size(); ++size) {
      const std::uint32_t zlib = ZlibCrc(0xFFFFFFFFu, run.data(), size);
      ASSERT_EQ(Crc32(0xFFFFFFFFu, run.data(), size), zlib) << size << " bytes of " << int{value};
      ASSERT_EQ(Crc32WithoutAvx(0xFFFFFFFFu, run.data(), size), zlib)
          << size << " bytes of " << int{value};
    }
  }
}

}  // namespace
}  // namespace tavorin
