#include "base/crc32.h"

#include <array>

#include "base/little_endian.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
// Below this, folding does not pay for its own set-up and final reduction.
constexpr std::size_t kFoldFrom = 128;

// kTables[0] steps the register over one byte; kTables[k] over a byte followed by k zero bytes,
// so that eight bytes are taken in one step.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
    tables[0][byte] = crc;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t before = tables[k - 1][byte];
      tables[k][byte] = (before >> 8) ^ tables[0][before & 0xFFu];
    }
  }
  return tables;
}

constexpr auto kTables = MakeTables();

// Steps the inverted register over the bytes.
std::uint32_t StepByTables(std::uint32_t state, const std::uint8_t* p, std::size_t size) {
  for (; size >= 8; p += 8, size -= 8) {
    const std::uint32_t low = state ^ DecodeFixed32(p);
    const std::uint32_t high = DecodeFixed32(p + 4);
    state = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
            kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^
            kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^
            kTables[0][high >> 24];
  }
  for (; size > 0; ++p, --size) state = (state >> 8) ^ kTables[0][(state ^ *p) & 0xFFu];
  return state;
}

}  // namespace

std::uint32_t Crc32ByTables(std::uint32_t crc, const void* data, std::size_t size) {
  if (size == 0) return crc;
  return ~StepByTables(~crc, static_cast<const std::uint8_t*>(data), size);
}

namespace {

template <std::size_t (*fold)(std::uint32_t&, const std::uint8_t*, std::size_t)>
std::uint32_t FoldThenTables(std::uint32_t crc, const void* data, std::size_t size) {
  if (size == 0) return crc;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t state = ~crc;
  if (size >= kFoldFrom) {
    const std::size_t taken = fold(state, p, size);
    p += taken;
    size -= taken;
  }
  return ~StepByTables(state, p, size);
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return FoldThenTables<FoldCrc32>(crc, data, size);
}

std::uint32_t Crc32WithoutAvx(std::uint32_t crc, const void* data, std::size_t size) {
  return FoldThenTables<FoldCrc32WithoutAvx>(crc, data, size);
}

}  // namespace tavorin
