#include "import/report_text.h"

#include <cstdint>

#include "base/byte_words.h"
#include "base/gbk.h"
#include "base/message.h"

namespace tavorin {

void AppendShown(std::string_view text, std::string& out) {
  // Most texts hold no line end: the bytes up to the next one are appended at once, found eight
  // bytes a step.
  std::size_t begin = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (at + 8 <= text.size()) {
      const std::uint64_t word = LoadWord(text.data() + at);
      if ((BytesEqual(word, '\r') | BytesEqual(word, '\n')) == 0) {
        at += 8;
        continue;
      }
    }
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      out.append(text.data() + begin, at - begin);
      out += c == '\r' ? "\\r" : "\\n";
      begin = at + 1;
    }
    ++at;
  }
  out.append(text.data() + begin, text.size() - begin);
}

void AppendChangeLine(std::string_view header, std::string_view suffix, std::string_view old_text,
                      std::string_view new_text, std::string& out) {
  out += "\n  ";
  out += header;
  out += suffix;
  out += "："_gbk;
  AppendShown(old_text, out);
  out += " → "_gbk;
  AppendShown(new_text, out);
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
