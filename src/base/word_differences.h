// The words of eight bytes in which two blocks of bytes differ, as bits: the word at byte 8 * w
// is bit w % 64 of bits[w / 64].
#ifndef TAVORIN_BASE_WORD_DIFFERENCES_H_
#define TAVORIN_BASE_WORD_DIFFERENCES_H_

#include <cstddef>
#include <cstdint>

namespace tavorin {

// Sets the bits of the words in which the `size` bytes at `a` and `b` differ (`size` a multiple of
// 64); the other bits stay as they are.
void MarkDifferingWords(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                        std::uint64_t* bits);

// The same, a word at a time: what MarkDifferingWords does where the processor has no lanes.
void MarkDifferingWordsOneByOne(const std::uint8_t* a, const std::uint8_t* b, std::size_t size,
                                std::uint64_t* bits);

// The same, sixteen bytes a step, and how many bytes it took: all of them, or 0 where this
// processor has no 16-byte lanes. Each build has one of its own
// (word_differences_*.cc).
std::size_t MarkDifferingWordsInLanes(const std::uint8_t* a, const std::uint8_t* b,
                                      std::size_t size, std::uint64_t* bits);

}  // namespace tavorin

#endif  // TAVORIN_BASE_WORD_DIFFERENCES_H_
