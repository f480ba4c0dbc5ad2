#include "layout/parse.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace tavorin {
namespace {

// Up to 15 decimal digits make a whole number below 2^53, which a double holds exactly, as it
// holds every power of ten up to 10^15, the most that so few digits can put after the point.
constexpr std::size_t kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The four bytes at `p`, the first one the lowest.
std::uint32_t LoadFour(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t four;
    std::memcpy(&four, p, sizeof four);
    return four;
  } else {
    std::uint32_t four = 0;
    for (int i = 0; i < 4; ++i) four |= std::uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return four;
  }
}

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
  while (text.size() - pos >= 4 && AreFourDigits(four = LoadFour(text.data() + pos))) {
    value = value * 10000 + FourDigitsValue(four);
    pos += 4;
  }
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  return pos - from;
}

// Skips leading white space and one sign; true for a minus sign.
bool SkipSpaceAndSign(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
  return false;
}

// Reads the exponent at `pos` (e or E, a sign, digits) into `scale` and moves `pos` past it;
// false, `pos` unchanged, when there is none (an e without digits is none).
bool ReadExponent(std::string_view text, std::size_t& pos, std::int64_t& scale) {
  if (pos >= text.size() || (text[pos] != 'e' && text[pos] != 'E')) return false;
  std::size_t e = pos + 1;
  const bool negative_exponent = e < text.size() && text[e] == '-';
  if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
  if (e >= text.size() || !IsDigit(text[e])) return false;
  std::int64_t exponent = 0;
  for (; e < text.size() && IsDigit(text[e]); ++e) {
    if (exponent < 100000) exponent = exponent * 10 + (text[e] - '0');
  }
  scale += negative_exponent ? -exponent : exponent;
  pos = e;
  return true;
}

// ParseRealPrefix for the texts that its common form does not take, from `pos`, behind the white
// space and the sign.
[[gnu::noinline]] float ParseRealInGeneral(std::string_view text, std::size_t pos, bool negative,
                                           PrefixRead* read) {
  // The decimal number's extent: digits, point, digits, and an exponent only when it has digits.
  const std::size_t start = pos;
  std::size_t digits = 0;
  std::int64_t scale = 0;  // decimal exponent of the first significant digit, roughly
  bool significant = false;
  bool after_point = false;
  // The digits as one whole number, while they are few enough to be exact, and how many stand
  // after the point.
  std::uint64_t mantissa = 0;
  int fraction_digits = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      if (digits < kExactDigits) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (after_point) ++fraction_digits;
      ++digits;
      if (c != '0') significant = true;
      if (significant && !after_point) ++scale;
      if (!significant && after_point) --scale;
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) {
    if (read != nullptr) *read = {};
    return 0.0f;
  }
  const bool has_exponent = ReadExponent(text, pos, scale);
  if (read != nullptr) read->end = pos;
  if (!significant) {
    if (read != nullptr) read->out_of_range = false;
    return negative ? -0.0f : 0.0f;
  }

  constexpr float kMax = std::numeric_limits<float>::max();
  double value = 0;
  std::errc error = std::errc();
  if (!has_exponent && digits <= kExactDigits) {
    // Both numbers are exact doubles (fraction_digits counts some of the digits), and one division
    // rounds once: the nearest double to the decimal number, which is what the general reading
    // gives, in a fraction of its time.
    value = static_cast<double>(mantissa) / kPowersOfTen[fraction_digits];
  } else {
    error = std::from_chars(text.data() + start, text.data() + pos, value).ec;
  }
  // From FLT_MAX + half its last step on, the nearest float32 would be infinity. A magnitude too
  // small for a float32 rounds to zero or to a denormal, as any reading rounds.
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;
  float magnitude;
  if (error == std::errc::result_out_of_range) {
    magnitude = scale > 0 ? kMax : 0.0f;
    if (read != nullptr) read->out_of_range = scale > 0;
  } else if (value > kMax) {
    magnitude = kMax;
    if (read != nullptr) read->out_of_range = value >= kOverflow;
  } else {
    magnitude = static_cast<float>(value);
    if (read != nullptr) read->out_of_range = false;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

bool ReadWholeWithSpace(std::string_view text, const PrefixRead& read) {
  if (read.end == 0) return false;
  for (std::size_t pos = read.end; pos < text.size(); ++pos) {
    if (!IsSpace(text[pos])) return false;
  }
  return true;
}

std::int32_t ParseIntegerPrefix(std::string_view text, PrefixRead* read) {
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

float ParseRealPrefix(std::string_view text, PrefixRead* read) {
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

}  // namespace tavorin
