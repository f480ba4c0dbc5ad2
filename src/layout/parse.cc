#include "layout/parse.h"

#include <charconv>
#include <limits>

namespace tavorin {
namespace {

using namespace parse_internal;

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

}  // namespace

namespace parse_internal {

float ParseRealInGeneral(std::string_view text, std::size_t pos, bool negative, PrefixRead* read) {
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

}  // namespace parse_internal

bool ReadWholeWithSpace(std::string_view text, const PrefixRead& read) {
  if (read.end == 0) return false;
  for (std::size_t pos = read.end; pos < text.size(); ++pos) {
    if (!IsSpace(text[pos])) return false;
  }
  return true;
}

}  // namespace tavorin
