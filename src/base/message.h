// The program's texts with their arguments: one pattern in the %1 form per sentence, as in
// "%1过长（超过%2字节），未导入。"_gbk, and the values that stand in it.
#ifndef TAVORIN_BASE_MESSAGE_H_
#define TAVORIN_BASE_MESSAGE_H_

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavorin {

// A value of a message: a text as it stands, or a count as CountText writes it ("1,234").
class MessageArg {
 public:
  MessageArg(std::string_view text) : text_(text) {}
  MessageArg(const std::string& text) : text_(text) {}
  MessageArg(const char* text) : text_(text) {}
  template <std::integral Count>
  requires(!std::same_as<Count, bool> && !std::same_as<Count, char>) MessageArg(Count count)
      : count_(static_cast<std::int64_t>(count)), is_count_(true) {}

  void AppendTo(std::string& out) const;

 private:
  std::string_view text_;
  std::int64_t count_ = 0;
  bool is_count_ = false;
};

// Appends `pattern` with %1 to %9 replaced by the arguments of those numbers. Every other byte,
// and a %N that has no argument, is appended as it stands. The pattern is GBK: neither '%' nor a
// digit is ever the second byte of a character.
void AppendMessage(std::string& out, std::string_view pattern,
                   std::initializer_list<MessageArg> args);

// The same as a new text.
std::string Message(std::string_view pattern, std::initializer_list<MessageArg> args);

}  // namespace tavorin

#endif  // TAVORIN_BASE_MESSAGE_H_
