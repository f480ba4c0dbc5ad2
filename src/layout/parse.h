// The readings of number columns: the number at the start of a text, as the import takes it.
#ifndef TAVORIN_LAYOUT_PARSE_H_
#define TAVORIN_LAYOUT_PARSE_H_

#include <cstdint>
#include <string_view>

namespace tavorin {

// Leading white space, an optional sign and the decimal digits up to the first other character;
// 0 when there are no digits. A value outside the int32 range gives the nearest int32.
std::int32_t ParseIntegerPrefix(std::string_view text);

// Leading white space, then the longest prefix that is a decimal number (sign, digits, point,
// exponent), rounded to the nearest float32; 0.0 when there is none. A magnitude beyond the
// float32 range gives the largest float32 of its sign; one too small for it gives zero.
float ParseRealPrefix(std::string_view text);

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_PARSE_H_
