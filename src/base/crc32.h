// The CRC-32 of the zip container and of the packed files (the polynomial 0xEDB88320, bits
// reflected, the register starting and ending inverted), taken piece by piece: the CRC of a run of
// bytes is Crc32(Crc32(0, first, n), rest, m), and Crc32(0, nullptr, 0) is 0.
#ifndef TAVORIN_BASE_CRC32_H_
#define TAVORIN_BASE_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace tavorin {

// The CRC-32 of `size` bytes at `data` continued from `crc`, the CRC of the bytes before them.
// Long runs are folded 16 bytes at a time with carry-less multiplication where the processor
// has it; the rest goes through the tables.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The same by the tables alone, eight bytes a step: what Crc32 does where the processor cannot
// fold.
std::uint32_t Crc32ByTables(std::uint32_t crc, const void* data, std::size_t size);

// The same folding in SSE2's forms where the processor could take AVX's: what Crc32 does on a
// processor that has carry-less multiplication but not AVX.
std::uint32_t Crc32WithoutAvx(std::uint32_t crc, const void* data, std::size_t size);

// Folds the inverted CRC register `state` over the leading whole 16-byte blocks of `data` (at
// least four of them) and returns how many bytes it took: 0 where this processor cannot fold.
// Each build has one of its own (crc32_fold_*.cc).
std::size_t FoldCrc32(std::uint32_t& state, const std::uint8_t* data, std::size_t size);
// The same, never in AVX's forms.
std::size_t FoldCrc32WithoutAvx(std::uint32_t& state, const std::uint8_t* data, std::size_t size);

}  // namespace tavorin

#endif  // TAVORIN_BASE_CRC32_H_
