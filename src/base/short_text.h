// Comparing and copying the short texts of a row (words, names, numbers) without a call: a few
// loads and stores of whole words, which overlap where the length is not a multiple of theirs.
#ifndef TAVORIN_BASE_SHORT_TEXT_H_
#define TAVORIN_BASE_SHORT_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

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
inline bool SameText(std::string_view a, std::string_view b) {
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
inline bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Copies the n bytes at `from` to `to` (which do not overlap); beyond 32 bytes by memcpy.
inline void CopyText(void* to, const char* from, std::size_t n) {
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

}  // namespace tavorin

#endif  // TAVORIN_BASE_SHORT_TEXT_H_
