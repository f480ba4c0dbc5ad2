#include "import/report_text.h"

#include <cstdint>
#include <cstring>

#include "base/byte_words.h"
#include "base/gbk.h"
#include "base/message.h"

namespace tavorin {

namespace {

// Whether the eight bytes of `word` hold one that ends a line.
inline bool WordHasLineEnd(std::uint64_t word) {
  return (BytesEqual(word, '\r') | BytesEqual(word, '\n')) != 0;
}

// Whether `text` holds a byte that ends a line.
inline bool HasLineEnd(std::string_view text) {
  if (text.size() < 8) {
    for (const char c : text) {
      if (c == '\r' || c == '\n') return true;
    }
    return false;
  }
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    if (WordHasLineEnd(LoadWord(text.data() + at))) return true;
  }
  // The bytes after the last whole word: in the text's last eight, which the words looked at
  // may overlap.
  return at < text.size() && WordHasLineEnd(LoadWord(text.data() + text.size() - 8));
}

inline char* Put(char* p, std::string_view text) {
  if (!text.empty()) std::memcpy(p, text.data(), text.size());  // an empty one may have no data
  return p + text.size();
}

}  // namespace

void AppendShown(std::string_view text, std::string& out) {
  // Most texts hold no line end: appended at once.
  if (!HasLineEnd(text)) {
    out += text;
    return;
  }
  for (const char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

void AppendChangeLine(std::string_view header, std::string_view suffix, std::string_view old_text,
                      std::string_view new_text, std::string& out) {
  constexpr std::string_view kStart = "\n  ";
  constexpr std::string_view kColon = "："_gbk;
  constexpr std::string_view kArrow = " → "_gbk;
  if (HasLineEnd(old_text) || HasLineEnd(new_text)) {
    out += kStart;
    out += header;
    out += suffix;
    out += kColon;
    AppendShown(old_text, out);
    out += kArrow;
    AppendShown(new_text, out);
    return;
  }
  // The common line, without line ends to show: its bytes put in place at once.
  const std::size_t at = out.size();
  out.resize(at + kStart.size() + header.size() + suffix.size() + kColon.size() + old_text.size() +
             kArrow.size() + new_text.size());
  char* p = Put(out.data() + at, kStart);
  p = Put(p, header);
  p = Put(p, suffix);
  p = Put(p, kColon);
  p = Put(p, old_text);
  p = Put(p, kArrow);
  Put(p, new_text);
}

void AppendIndented(std::string_view lines, std::string& out) {
  std::size_t begin = 0;
  while (begin <= lines.size()) {
    std::size_t end = lines.find('\n', begin);
    if (end == std::string_view::npos) end = lines.size();
    out += "  ";
    out += lines.substr(begin, end - begin);
    out += '\n';
    begin = end + 1;
  }
}

void AppendListPart(std::string_view heading, const ReportList& list, std::string& out) {
  if (list.count() == 0) return;
  out += heading;
  out += '\n';
  AppendIndented(list.text(), out);
  if (list.unlisted() > 0) AppendMessage(out, "  另有%1条未列出。\n"_gbk, {list.unlisted()});
}

}  // namespace tavorin
