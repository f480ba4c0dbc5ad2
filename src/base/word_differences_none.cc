// Where the processor has no 16-byte lanes the words are compared one by one.
#include "base/word_differences.h"

namespace tavorin {

std::size_t MarkDifferingWordsInLanes(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                      std::uint64_t*) {
  return 0;
}

}  // namespace tavorin
