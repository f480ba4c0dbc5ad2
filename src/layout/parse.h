// The readings of number columns: the number at the start of a text, as the import takes it.
#ifndef TAVORIN_LAYOUT_PARSE_H_
#define TAVORIN_LAYOUT_PARSE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/little_endian.h"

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
inline std::int32_t ParseIntegerPrefix(std::string_view text, PrefixRead* read = nullptr);

// Leading white space, then the longest prefix that is a decimal number (sign, digits, point,
// exponent), rounded to the nearest float32; 0.0 when there is none. A magnitude beyond the
// float32 range gives the largest float32 of its sign; one too small for it gives zero (out of
// range too, unless the number is zero).
inline float ParseRealPrefix(std::string_view text, PrefixRead* read = nullptr);

// The readings are inline, their common forms read where they are called, as the import reads a
// number column of every row; the rest is in parse.cc.
namespace parse_internal {

// Up to 15 decimal digits make a whole number below 2^53, which a double holds exactly, as it
// holds every power of ten up to 10^15, the most that so few digits can put after the point.
inline constexpr std::size_t kExactDigits = 15;
inline constexpr double kPowersOfTen[kExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
};

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the four bytes are decimal digits: each is 0x3N with N + 6 below 0x10.
constexpr bool AreFourDigits(std::uint32_t four) {
  return (four & 0xF0F0F0F0u) == 0x30303030u && ((four + 0x06060606u) & 0xF0F0F0F0u) == 0x30303030u;
}

// The number that four digits write, the first one the lowest byte: pairs of digits first, then
// the two pairs.
constexpr std::uint32_t FourDigitsValue(std::uint32_t four) {
  const std::uint32_t digits = four - 0x30303030u;
  const std::uint32_t pairs = digits * 10 + (digits >> 8);  // bytes 0 and 2: d0d1 and d2d3
  return (pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF);
}

// Reads the decimal digits from `pos` on into `value` (as value * 10 + digit each, modulo 2^64),
// four at a time while four are there, and moves `pos` past them; returns how many.
inline std::size_t ReadDigits(std::string_view text, std::size_t& pos, std::uint64_t& value) {
  const std::size_t from = pos;
  std::uint32_t four;
  while (text.size() - pos >= 4 &&
         AreFourDigits(
             four = DecodeFixed32(reinterpret_cast<const std::uint8_t*>(text.data() + pos)))) {
    value = value * 10000 + FourDigitsValue(four);
    pos += 4;
  }
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  return pos - from;
}

// Skips leading white space and one sign; true for a minus sign.
inline bool SkipSpaceAndSign(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
  return false;
}

// ParseRealPrefix for the texts that its common form does not take, from `pos`, behind the white
// space and the sign.
float ParseRealInGeneral(std::string_view text, std::size_t pos, bool negative, PrefixRead* read);

}  // namespace parse_internal

inline std::int32_t ParseIntegerPrefix(std::string_view text, PrefixRead* read) {
  using namespace parse_internal;
  std::size_t pos = 0;
  // Most numbers begin with a digit: nothing to skip.
  const bool negative = !text.empty() && !IsDigit(text[0]) && SkipSpaceAndSign(text, pos);
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::size_t digits_start = pos;
  std::int64_t magnitude = 0;
  bool saturated = false;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > kMax + 1) {  // saturates; the rest changes nothing
      magnitude = kMax + 1;
      saturated = true;
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (read != nullptr) {
    read->end = pos > digits_start ? pos : 0;
    read->out_of_range = saturated || value > kMax;
  }
  return static_cast<std::int32_t>(value > kMax ? kMax : value);
}

inline float ParseRealPrefix(std::string_view text, PrefixRead* read) {
  using namespace parse_internal;
  std::size_t pos = 0;
  const bool negative = !text.empty() && !IsDigit(text[0]) && SkipSpaceAndSign(text, pos);
  // The common form here, in one tight pass: digits, perhaps a point and more digits, at most
  // kExactDigits in all, and no exponent behind them. Its value is the one the general reading
  // gives it (the same division), and zero digits and a lone point give zero alike.
  std::size_t at = pos;
  std::uint64_t whole = 0;
  // The digits before the point one at a time (they are few as a rule), those behind it four at a
  // time (the export writes four).
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    whole = whole * 10 + static_cast<unsigned>(text[at] - '0');
  }
  const std::size_t before_point = at - pos;
  std::size_t after_point = 0;
  if (at < text.size() && text[at] == '.') after_point = ReadDigits(text, ++at, whole);
  const std::size_t digits = before_point + after_point;
  if (digits == 0) {
    if (read != nullptr) *read = {};
    return 0.0f;
  }
  if (digits > kExactDigits || (at < text.size() && (text[at] == 'e' || text[at] == 'E'))) {
    return ParseRealInGeneral(text, pos, negative, read);
  }
  if (read != nullptr) *read = {.end = at, .out_of_range = false};
  const auto magnitude = static_cast<float>(static_cast<double>(whole) / kPowersOfTen[after_point]);
  return negative ? -magnitude : magnitude;
}

// A number in the forms that the export writes: an optional minus sign, one to nine digits, and
// perhaps a point with four digits behind it ("0", "-63", "12.5000"). The import reads most of its
// number columns in these forms, without the steps of the general readings.
struct ShortDecimal {
  bool negative = false;
  bool point = false;       // four decimals follow a point
  std::int64_t digits = 0;  // all of them, as a number (below 10^13)

  // What ParseRealPrefix and ParseIntegerPrefix read from the text: the same division of the
  // same digits, and the digits before the point.
  [[gnu::always_inline]] float Real() const {
    const auto magnitude = static_cast<float>(static_cast<double>(digits) /
                                              parse_internal::kPowersOfTen[point ? 4 : 0]);
    return negative ? -magnitude : magnitude;
  }
  [[gnu::always_inline]] std::int32_t Integer() const {
    const auto magnitude = static_cast<std::int32_t>(point ? digits / 10000 : digits);  // < 10^9
    return negative ? -magnitude : magnitude;
  }
};

// Reads `text` into `number` when the whole text is in one of those forms; false for any other.
[[gnu::always_inline]] inline bool ReadShortDecimal(std::string_view text, ShortDecimal& number) {
  using namespace parse_internal;
  const char* p = text.data();
  std::size_t n = text.size();
  number.negative = n != 0 && p[0] == '-';
  if (number.negative) {
    ++p;
    --n;
  }
  std::size_t whole_digits = n;
  std::int64_t decimals = 0;
  number.point = n >= 6 && p[n - 5] == '.';
  if (number.point) {
    const std::uint32_t four = DecodeFixed32(reinterpret_cast<const std::uint8_t*>(p + n - 4));
    if (!AreFourDigits(four)) return false;
    decimals = FourDigitsValue(four);
    whole_digits = n - 5;
  }
  if (whole_digits == 0 || whole_digits > 9) return false;
  std::int64_t whole = 0;
  std::size_t i = 0;
  if (whole_digits >= 4) {  // the first four at once (there are four bytes to load)
    const std::uint32_t four = DecodeFixed32(reinterpret_cast<const std::uint8_t*>(p));
    if (!AreFourDigits(four)) return false;
    whole = FourDigitsValue(four);
    i = 4;
  }
  for (; i < whole_digits; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit > 9) return false;
    whole = whole * 10 + digit;
  }
  number.digits = number.point ? whole * 10000 + decimals : whole;
  return true;
}

}  // namespace tavorin

#endif  // TAVORIN_LAYOUT_PARSE_H_
