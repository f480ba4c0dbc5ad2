// The error of an input file that the program refuses to read, as opposed to one that it cannot
// read (FileError): the file is there but is not what a conversion can take, and nothing of it
// is used. The command runner shows its message as an error.
#ifndef TAVORIN_BASE_REFUSED_INPUT_H_
#define TAVORIN_BASE_REFUSED_INPUT_H_

#include <exception>
#include <string>
#include <utility>

namespace tavorin {

class RefusedInput : public std::exception {
 public:
  // `message` is the GBK text for the user, which names the file.
  explicit RefusedInput(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace tavorin

#endif  // TAVORIN_BASE_REFUSED_INPUT_H_
