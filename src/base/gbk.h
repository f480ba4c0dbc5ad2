// GBK (code page 936) texts.
//
// Inside the program every text is a GBK byte string. This header gives the compile-time form of
// the system's literals ("错误信息"_gbk), the conversions to and from UTF-8 used at the edges
// (terminal, file names, UTF-8 CSV files), and the GBK-aware byte helpers: a trail byte of a
// double-byte character can be any byte from 0x40 to 0xFE, so a test of "the last byte" of a text
// must know where the characters begin.
#ifndef TAVORIN_BASE_GBK_H_
#define TAVORIN_BASE_GBK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_words.h"
#include "base/little_endian.h"

namespace tavorin {

// True for the first byte of a double-byte GBK character.
constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// True for a byte that can follow a lead byte.
constexpr bool IsGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The number of bytes of the character that begins at `pos` (1 or 2). A lead byte that has no
// valid trail byte behind it counts as a character of its own.
constexpr std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
  if (IsGbkLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
      IsGbkTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
    return 2;
  }
  return 1;
}

// True when the text's last character is the single byte `c` (not the trail byte of a
// double-byte character that happens to have the same value).
bool GbkEndsWithChar(std::string_view text, char c);

// The bytes below 0x80 at the start of `text`, the same in every encoding that the files take:
// their count.
std::size_t AsciiPrefixLength(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` bytes that does not split a character.
std::string_view GbkCutToBytes(std::string_view text, std::size_t max_bytes);

// Appends the UTF-8 form (one to four bytes) of `cp`, a code point up to U+10FFFF that is not a
// surrogate, to `out`.
void AppendUtf8(char32_t cp, std::string& out);

// UTF-8 to GBK. Fails (nullopt) on invalid UTF-8 or on a character that GBK cannot hold.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// UTF-8 to GBK, appended to `out`; every character that GBK cannot hold, and every invalid UTF-8
// sequence, becomes '?' and is counted in `replaced`.
void AppendUtf8AsGbk(std::string_view utf8, std::string& out, std::size_t& replaced);

// The text as a NUL-terminated field keeps it: sets `length` to the number of bytes before its
// first NUL (its size when it has none) and tells whether those bytes are characters of code page
// 936, in one pass.
bool IsGbkUpToNul(std::string_view text, std::size_t& length);

// The same for the bytes from `text` to their first NUL, in steps of eight bytes: eight bytes must
// be there to read from every byte up to that NUL. Inline, for the import's filling of every text
// field (below).
struct GbkCheck {
  std::size_t length;
  bool valid;
};
inline GbkCheck CheckGbkUpToNul(const char* text);

// GBK to UTF-8. Fails (nullopt) on a byte sequence that is not GBK.
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk);

// GBK to UTF-8 for display: a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Appends the GBK text as UTF-8 to `out`, as GbkToUtf8 does.
void AppendGbkAsUtf8(std::string_view gbk, std::string& out);

// Writes the one GBK character at `pos` as UTF-8 at `out` (at most three bytes; a byte sequence
// that is not GBK becomes U+FFFD), advances `pos` past it and returns the end of what it wrote.
char* PutGbkCharAsUtf8(std::string_view gbk, std::size_t& pos, char* out);

namespace gbk_internal {

struct EncodePair {
  char16_t code_point;
  std::uint16_t gbk;
};

inline constexpr EncodePair kEncodeTable[] = {
#include "base/gbk_encode_table.inc"
};

// The GBK code of a code point (one byte below 0x80, else two bytes as lead << 8 | trail), or -1.
constexpr int EncodeCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  std::size_t lo = 0;
  std::size_t hi = std::size(kEncodeTable);
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (kEncodeTable[mid].code_point < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < std::size(kEncodeTable) && kEncodeTable[lo].code_point == cp) {
    return kEncodeTable[lo].gbk;
  }
  return -1;
}

// Decodes one UTF-8 sequence at `pos`; returns the code point (or -1 when invalid) and advances
// `pos` past it (by one byte when invalid).
constexpr long DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return -1;
  }
  long cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return -1;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  constexpr long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return -1;
  }
  pos += len;
  return cp;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N];
  constexpr Utf8Literal(const char (&s)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
  constexpr std::string_view view() const { return {bytes, N - 1}; }
};

// Throws (and so stops the compilation) on a character that GBK cannot hold.
consteval std::size_t GbkLength(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const long cp = DecodeUtf8(utf8, pos);
    const int code = cp < 0 ? -1 : EncodeCodePoint(static_cast<char32_t>(cp));
    if (code < 0) throw "literal holds a character that GBK cannot hold";
    n += code < 0x100 ? 1 : 2;
  }
  return n;
}

template <std::size_t N>
struct GbkBytes {
  char bytes[N + 1] = {};
};

template <Utf8Literal L>
struct GbkLiteral {
  static constexpr std::size_t kSize = GbkLength(L.view());
  static constexpr GbkBytes<kSize> kValue = [] {
    GbkBytes<kSize> out;
    std::size_t n = 0;
    const std::string_view s = L.view();
    for (std::size_t pos = 0; pos < s.size();) {
      const int code = EncodeCodePoint(static_cast<char32_t>(DecodeUtf8(s, pos)));
      if (code >= 0x100) out.bytes[n++] = static_cast<char>(code >> 8);
      out.bytes[n++] = static_cast<char>(code & 0xFF);
    }
    return out;
  }();
};

// One bit for each of the 65,536 values trail << 8 | lead of two bytes (the two bytes as the
// loads of LoadWord put them): set when they are a two-byte code that code page 936 defines. One
// lookup in place of the range tests and the decode.
using PairBits = std::array<std::uint64_t, 65536 / 64>;
extern const PairBits kDefinedPairs;
// For each byte, 1 when it is a lead byte that forms a defined code with every byte from 0x80 to
// 0xFE, as most of them do; else 0.
extern const std::array<std::uint8_t, 256> kFullLeads;

// `code` as kDefinedPairs numbers it.
inline bool IsDefinedCode(unsigned code) {
  return (kDefinedPairs[code / 64] >> (code % 64) & 1) != 0;
}

}  // namespace gbk_internal

[[gnu::always_inline]] inline GbkCheck CheckGbkUpToNul(const char* text) {
  using gbk_internal::IsDefinedCode;
  using gbk_internal::kFullLeads;
  const auto pair_at = [text](std::size_t at) {
    return unsigned{DecodeFixed16(reinterpret_cast<const std::uint8_t*>(text + at))};
  };
  const auto lead_at = [text](std::size_t at) {
    return kFullLeads[static_cast<unsigned char>(text[at])];
  };
  std::size_t pos = 0;
  bool valid = true;
  for (;;) {
    const std::uint64_t word = LoadWord(text + pos);
    const std::uint64_t highs = word & kWordHighs;
    if (highs == kWordHighs) {
      // Eight bytes that are not ASCII, at the start of a character: four two-byte characters
      // when their leads take every trail byte but 0xFF and none is 0xFF, the common run of
      // Chinese text in one step; else when each pair is a defined code.
      if (((lead_at(pos) & lead_at(pos + 2) & lead_at(pos + 4) & lead_at(pos + 6)) != 0 &&
           ZeroBytes(~word) == 0) ||
          (IsDefinedCode(word & 0xFFFF) && IsDefinedCode(word >> 16 & 0xFFFF) &&
           IsDefinedCode(word >> 32 & 0xFFFF) && IsDefinedCode(word >> 48))) {
        pos += 8;
        continue;
      }
    } else {
      const std::uint64_t marks = highs | ZeroBytes(word);
      if (marks == 0) {
        pos += 8;
        continue;
      }
      pos += static_cast<std::size_t>(FirstMarkedByte(marks));  // over the ASCII
    }
    unsigned pair = pair_at(pos);
    if ((pair & 0xFF) == 0) break;
    // The characters that are not ASCII, one at a time, up to the next ASCII byte or NUL.
    do {
      if (IsDefinedCode(pair)) {
        pos += 2;
      } else {
        // 0x80 is the euro sign; any other byte here is no character.
        if ((pair & 0xFF) != 0x80) valid = false;
        ++pos;
      }
      pair = pair_at(pos);
    } while ((pair & 0x80) != 0);
    if ((pair & 0xFF) == 0) break;
  }
  return {pos, valid};
}

// "错误信息"_gbk: the GBK bytes of a UTF-8 source literal, computed at compile time. The view
// is followed by a NUL.
template <gbk_internal::Utf8Literal L>
constexpr std::string_view operator""_gbk() {
  return {gbk_internal::GbkLiteral<L>::kValue.bytes, gbk_internal::GbkLiteral<L>::kSize};
}

}  // namespace tavorin

#endif  // TAVORIN_BASE_GBK_H_
