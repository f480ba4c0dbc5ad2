// The readings of number columns: the number at the start of a text, as the import takes it.
#ifndef TAVORIN_LAYOUT_PARSE_H_
#define TAVORIN_LAYOUT_PARSE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavorin {

// How much of a text a reading took, for the import to tell whether it took the whole text.
struct PrefixRead {
  std::size_t end = 0;        // the offset behind the number read; 0 when there was none
  bool out_of_range = false;  // the value stored is the nearest that the type holds
};

// True when `read` took all of `text` but white space behind the number.
bool ReadWholeWithSpace(std::string_view text, const PrefixRead& read);
inline bool ReadWhole(std::string_view text, const PrefixRead& read) {
  if (read.end == text.size()) return read.end != 0;  // the common case: the number alone
  return ReadWholeWithSpace(text, read);
}

// Leading white space, an optional sign and the decimal digits up to the first other character;
// 0 when there are no digits. A value outside the int32 range gives the nearest int32. What was
// read is told in `read` when it is given.
std::int32_t ParseIntegerPrefix(std::string_view text, PrefixRead* read = nullptr);

// Leading white space, then the longest prefix that is a decimal number (sign, digits, point,
// exponent), rounded to the nearest float32; 0.0 when there is none. A magnitude beyond the
// float32 range gives the largest float32 of its sign; one too small for it gives zero (out of
// range too, unless the number is zero).
float ParseRealPrefix(std::string_view text, PrefixRead* read = nullptr);

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_PARSE_H_
