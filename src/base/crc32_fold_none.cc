// Where the processor has no carry-less multiplication the tables take every byte.
#include "base/crc32.h"

namespace tavorin {

std::size_t FoldCrc32(std::uint32_t&, const std::uint8_t*, std::size_t) { return 0; }
std::size_t FoldCrc32WithoutAvx(std::uint32_t&, const std::uint8_t*, std::size_t) { return 0; }

}  // namespace tavorin
