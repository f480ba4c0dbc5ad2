// Where the processor has no 16-byte lanes the bytes are compared one by one.
#include "base/word_differences.h"

namespace tavorin {

std::uint64_t MarkDifferingBytesInLanes(const std::uint8_t* a, const std::uint8_t* b,
                                        std::size_t size, std::uint64_t* bytes) {
  return MarkDifferingBytesOneByOne(a, b, size, bytes);
}

std::uint64_t MarkDifferingBytesIn16ByteLanes(const std::uint8_t* a, const std::uint8_t* b,
                                              std::size_t size, std::uint64_t* bytes) {
  return MarkDifferingBytesOneByOne(a, b, size, bytes);
}

}  // namespace tavorin
