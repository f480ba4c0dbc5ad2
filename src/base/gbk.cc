#include "base/gbk.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_words.h"
#include "base/little_endian.h"

namespace tavorin {
namespace {

constexpr std::uint16_t kDecodeTable[] = {
#include "base/gbk_decode_table.inc"
};

constexpr int kTrailsPerLead = 0xFF - 0x40 - 1;  // 0x40..0xFE without 0x7F

// The code point of the two-byte code lead/trail, or 0 when code page 936 defines none.
constexpr char32_t DecodePair(unsigned char lead, unsigned char trail) {
  const int column = trail < 0x7F ? trail - 0x40 : trail - 0x41;
  return kDecodeTable[(lead - 0x81) * kTrailsPerLead + column];
}

// The tables of gbk_internal.
constexpr gbk_internal::PairBits MakeDefinedPairs() {
  gbk_internal::PairBits bits{};
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F &&
          DecodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) != 0) {
        const unsigned code = trail << 8 | lead;
        bits[code / 64] |= std::uint64_t{1} << (code % 64);
      }
    }
  }
  return bits;
}

constexpr std::array<std::uint8_t, 256> MakeFullLeads(const gbk_internal::PairBits& pairs) {
  std::array<std::uint8_t, 256> full{};
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    bool all = true;
    for (unsigned trail = 0x80; trail <= 0xFE; ++trail) {
      const unsigned code = trail << 8 | lead;
      all = all && (pairs[code / 64] >> (code % 64) & 1) != 0;
    }
    full[lead] = all ? 1 : 0;
  }
  return full;
}

}  // namespace

namespace gbk_internal {

constexpr PairBits kDefinedPairs = MakeDefinedPairs();
constexpr std::array<std::uint8_t, 256> kFullLeads = MakeFullLeads(kDefinedPairs);

}  // namespace gbk_internal

namespace {

using gbk_internal::IsDefinedCode;

// The n bytes at `p` (0 < n < 8) as LoadWord gives eight, and spaces behind them: a space is ASCII
// and never the trail byte of a two-byte code, so the word holds the same characters.
inline std::uint64_t LoadTail(const char* p, std::size_t n) {
  const auto byte = [&](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  };
  // Loads that overlap: the bytes they share are the same, so or-ing keeps them.
  std::uint64_t word;
  if (n < 4) {
    word = byte(0) | byte(n / 2) | byte(n - 1);
  } else if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    word = low | std::uint64_t{high} << (8 * (n - 4));
  } else {
    word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= byte(i);
  }
  constexpr std::uint64_t kSpaces = kWordOnes * ' ';
  return word | kSpaces << (8 * n);
}

// A step of the checks of GBK texts over the eight bytes at a character's start (LoadWord): the
// number of bytes that it passes, as many characters as their kind allows (a run of ASCII, up to
// four two-byte characters, or one other byte), or 0 at a NUL. Clears `valid` at a byte that is
// no character.
inline std::size_t StepOverGbk(std::uint64_t word, bool& valid) {
  // The bytes that are not ASCII or are NUL; the lowest one marked is exact.
  const std::uint64_t marks = (word & kWordHighs) | ZeroBytes(word);
  if (marks == 0) return 8;
  if (const int ascii = FirstMarkedByte(marks); ascii > 0) return static_cast<std::size_t>(ascii);
  const auto lead = static_cast<unsigned char>(word);
  if (lead == 0) return 0;
  if (IsDefinedCode(word & 0xFFFF)) {
    std::size_t step = 2;
    for (int i = 1; i < 4 && IsDefinedCode(word >> (16 * i) & 0xFFFF); ++i) step += 2;
    return step;
  }
  // 0x80 is the euro sign; any other byte here is no character. A trail byte that is not one may
  // be the NUL.
  if (lead != 0x80) valid = false;
  return 1;
}

// Writes the UTF-8 form of `cp` at `out`, which must have room for four bytes, and returns its
// end. Inlined: it is called for every character of the texts the export writes.
inline char* PutUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Decodes the GBK character at `pos` and advances past it; 0xFFFFFFFF when it is not GBK.
inline char32_t DecodeGbk(std::string_view gbk, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(gbk[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  if (b == 0x80) {
    ++pos;
    return 0x20AC;
  }
  if (GbkCharLength(gbk, pos) == 2) {
    const char32_t cp = DecodePair(b, static_cast<unsigned char>(gbk[pos + 1]));
    pos += 2;
    return cp != 0 ? cp : 0xFFFFFFFF;
  }
  ++pos;
  return 0xFFFFFFFF;
}

// The GBK code of every code point below U+10000 (0: none; GBK holds no other), made once from
// the encoding table: a lookup in place of a search of the table for every character.
const std::uint16_t* GbkCodes() {
  static const std::vector<std::uint16_t> codes = [] {
    std::vector<std::uint16_t> table(0x10000, 0);
    for (const gbk_internal::EncodePair& pair : gbk_internal::kEncodeTable) {
      table[pair.code_point] = pair.gbk;
    }
    return table;
  }();
  return codes.data();
}

// Appends the GBK form of `utf8`; returns false at the first character it cannot convert when
// `replaced` is null, else puts '?' there and counts it.
bool AppendGbk(std::string_view utf8, std::string& out, std::size_t* replaced) {
  const std::uint16_t* const codes = GbkCodes();
  // Converted in place behind the copy: no character takes more bytes in GBK than in UTF-8, '?'
  // included, so each is read before its GBK bytes are written.
  const std::size_t start = out.size();
  out.append(utf8);
  utf8 = std::string_view(out).substr(start);
  // The ASCII before the first other character stays as it is.
  std::size_t pos = AsciiPrefixLength(utf8);
  char* end = out.data() + start + pos;
  bool converted = true;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      *end++ = utf8[pos++];
      continue;
    }
    long cp = -1;
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if ((lead & 0xF0) == 0xE0 && utf8.size() - pos >= 3) {
      // Three bytes, as every Chinese character: decoded here, checked as DecodeUtf8 does.
      const auto b1 = static_cast<unsigned char>(utf8[pos + 1]);
      const auto b2 = static_cast<unsigned char>(utf8[pos + 2]);
      cp = (lead & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && cp >= 0x800 &&
          (cp < 0xD800 || cp > 0xDFFF)) {
        pos += 3;
      } else {
        cp = gbk_internal::DecodeUtf8(utf8, pos);
      }
    } else {
      cp = gbk_internal::DecodeUtf8(utf8, pos);
    }
    const int code = cp < 0 || cp > 0xFFFF ? 0 : codes[cp];
    if (code == 0) {
      if (replaced == nullptr) {
        converted = false;
        break;
      }
      *end++ = '?';
      ++*replaced;
    } else if (code >= 0x100) {
      *end++ = static_cast<char>(code >> 8);
      *end++ = static_cast<char>(code & 0xFF);
    } else {
      *end++ = static_cast<char>(code);
    }
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  return converted;
}

}  // namespace

void AppendUtf8(char32_t cp, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(PutUtf8(cp, bytes) - bytes));
}

bool GbkEndsWithChar(std::string_view text, char c) {
  std::size_t pos = 0;
  std::size_t last = 0;
  while (pos < text.size()) {
    last = pos;
    pos += GbkCharLength(text, pos);
  }
  return !text.empty() && last == text.size() - 1 && text.back() == c;
}

std::size_t AsciiPrefixLength(std::string_view text) {
  std::size_t pos = 0;
  while (text.size() - pos >= 8 && (LoadWord(text.data() + pos) & kWordHighs) == 0) pos += 8;
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

std::string_view GbkCutToBytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = pos + GbkCharLength(text, pos);
    if (next > max_bytes) break;
    pos = next;
  }
  return text.substr(0, pos);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  if (!AppendGbk(utf8, out, nullptr)) return std::nullopt;
  return out;
}

void AppendUtf8AsGbk(std::string_view utf8, std::string& out, std::size_t& replaced) {
  AppendGbk(utf8, out, &replaced);
}

bool IsGbkUpToNul(std::string_view text, std::size_t& length) {
  const std::size_t size = text.size();
  std::size_t pos = 0;
  bool valid = true;
  // The last bytes padded (LoadTail).
  while (pos < size) {
    const std::size_t rest = size - pos;
    const std::size_t step = StepOverGbk(
        rest >= 8 ? LoadWord(text.data() + pos) : LoadTail(text.data() + pos, rest), valid);
    if (step == 0) break;
    pos += step;
  }
  length = pos < size ? pos : size;
  return valid;
}

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t pos = 0; pos < gbk.size();) {
    if (static_cast<unsigned char>(gbk[pos]) < 0x80) {
      out += gbk[pos++];
      continue;
    }
    const char32_t cp = DecodeGbk(gbk, pos);
    if (cp == 0xFFFFFFFF) return std::nullopt;
    AppendUtf8(cp, out);
  }
  return out;
}

char* PutGbkCharAsUtf8(std::string_view gbk, std::size_t& pos, char* out) {
  const char32_t cp = DecodeGbk(gbk, pos);
  return PutUtf8(cp == 0xFFFFFFFF ? 0xFFFD : cp, out);
}

namespace {

// The most UTF-8 bytes that one byte of GBK becomes: a double-byte character becomes at most
// three, and so does a single byte that is not ASCII (U+20AC or U+FFFD).
constexpr std::size_t kMaxUtf8PerGbkByte = 3;

// Writes the GBK text as UTF-8, as GbkToUtf8 does, at `out`, which must have room for
// kMaxUtf8PerGbkByte bytes a byte of `gbk`; returns the end of what it wrote.
char* PutGbkAsUtf8(std::string_view gbk, char* out) {
  for (std::size_t pos = 0; pos < gbk.size();) {
    if (static_cast<unsigned char>(gbk[pos]) < 0x80) {
      *out++ = gbk[pos++];
    } else {
      out = PutGbkCharAsUtf8(gbk, pos, out);
    }
  }
  return out;
}

}  // namespace

void AppendGbkAsUtf8(std::string_view gbk, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + gbk.size() * kMaxUtf8PerGbkByte);
  char* const end = PutGbkAsUtf8(gbk, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(gbk, out);
  return out;
}

}  // namespace tavorin
