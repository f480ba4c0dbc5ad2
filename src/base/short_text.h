// Comparing and copying the short texts of a row (words, names, numbers) without a call: a few
// loads and stores of whole words, which overlap where the length is not a multiple of theirs.
// Always inlined, also into the long code that fills a row of each layout.
#ifndef TAVORIN_BASE_SHORT_TEXT_H_
#define TAVORIN_BASE_SHORT_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_words.h"
#include "base/little_endian.h"

namespace tavorin {

namespace short_text_internal {

template <typename T>
T Load(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace short_text_internal

// a == b; texts beyond 16 bytes are compared by memcmp.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
  using short_text_internal::Load;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (n >= 8) {
    if (n > 16) return std::memcmp(x, y, n) == 0;
    return Load<std::uint64_t>(x) == Load<std::uint64_t>(y) &&
           Load<std::uint64_t>(x + n - 8) == Load<std::uint64_t>(y + n - 8);
  }
  if (n >= 4) {
    return Load<std::uint32_t>(x) == Load<std::uint32_t>(y) &&
           Load<std::uint32_t>(x + n - 4) == Load<std::uint32_t>(y + n - 4);
  }
  return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

// True when `text` begins with `prefix`.
[[gnu::always_inline]] inline bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Copies the n bytes at `from` to `to` (which do not overlap); beyond 32 bytes by memcpy.
[[gnu::always_inline]] inline void CopyText(void* to, const char* from, std::size_t n) {
  using short_text_internal::Load;
  auto* const out = static_cast<char*>(to);
  if (n >= 8) {
    if (n > 16) {
      if (n > 32) {
        std::memcpy(out, from, n);
        return;
      }
      // The first 16 bytes and the last 16.
      const auto first = Load<std::uint64_t>(from);
      const auto second = Load<std::uint64_t>(from + 8);
      const auto before_last = Load<std::uint64_t>(from + n - 16);
      const auto last = Load<std::uint64_t>(from + n - 8);
      std::memcpy(out, &first, 8);
      std::memcpy(out + 8, &second, 8);
      std::memcpy(out + n - 16, &before_last, 8);
      std::memcpy(out + n - 8, &last, 8);
      return;
    }
    const auto first = Load<std::uint64_t>(from);
    const auto last = Load<std::uint64_t>(from + n - 8);
    std::memcpy(out, &first, 8);
    std::memcpy(out + n - 8, &last, 8);
  } else if (n >= 4) {
    const auto first = Load<std::uint32_t>(from);
    const auto last = Load<std::uint32_t>(from + n - 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + n - 4, &last, 4);
  } else if (n > 0) {
    out[0] = from[0];
    out[n / 2] = from[n / 2];
    out[n - 1] = from[n - 1];
  }
}

// A text of at most kMaxShortKeyBytes bytes as two words: its bytes from the lowest byte of `low`
// on, zeros behind them, and its length in the highest byte of `high`. Two texts have the same key
// exactly when they are the same text, so that a text is compared with each word of a list in two
// comparisons, made once for the text.
struct ShortKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const ShortKey&, const ShortKey&) = default;
};
inline constexpr std::size_t kMaxShortKeyBytes = 15;

// The key of `text`, which has at most kMaxShortKeyBytes bytes: loads that overlap where the
// length is not a multiple of theirs (the bytes they share are the same, so or-ing keeps them).
[[gnu::always_inline]] inline ShortKey KeyOfShortText(std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  const auto byte = [p](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  };
  const auto load16 = [](const char* at) {
    return std::uint64_t{DecodeFixed16(reinterpret_cast<const std::uint8_t*>(at))};
  };
  const auto load32 = [](const char* at) {
    return std::uint64_t{DecodeFixed32(reinterpret_cast<const std::uint8_t*>(at))};
  };
  ShortKey key;
  if (n >= 8) {
    key.low = LoadWord(p);
    if (n > 8) key.high = LoadWord(p + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    key.low = load32(p) | load32(p + n - 4) << (8 * (n - 4));
  } else if (n >= 2) {
    key.low = load16(p) | load16(p + n - 2) << (8 * (n - 2));
  } else if (n == 1) {
    key.low = byte(0);
  }
  key.high |= std::uint64_t{n} << 56;
  return key;
}

}  // namespace tavorin

#endif  // TAVORIN_BASE_SHORT_TEXT_H_
