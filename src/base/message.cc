#include "base/message.h"

#include "base/count_text.h"

namespace tavorin {

void MessageArg::AppendTo(std::string& out) const {
  if (is_count_) {
    AppendCount(out, count_);
  } else {
    out += text_;
  }
}

void AppendMessage(std::string& out, std::string_view pattern,
                   std::initializer_list<MessageArg> args) {
  std::size_t begin = 0;
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos;
       at = pattern.find('%', at + 1)) {
    if (at + 1 == pattern.size()) break;
    const char digit = pattern[at + 1];
    if (digit < '1' || digit > '9') continue;
    const std::size_t index = static_cast<std::size_t>(digit - '1');
    if (index >= args.size()) continue;
    out.append(pattern.substr(begin, at - begin));
    args.begin()[index].AppendTo(out);
    begin = at + 2;
    at = begin - 1;
  }
  out.append(pattern.substr(begin));
}

std::string Message(std::string_view pattern, std::initializer_list<MessageArg> args) {
  std::string text;
  AppendMessage(text, pattern, args);
  return text;
}

}  // namespace tavorin
