// A UserInterface for running a command with nobody watching: it answers every question Yes,
// keeps the last message, counts the progress updates, and shows nothing, unless it is given a
// stream to write each message to as one line "kind: text" in UTF-8.
#ifndef TAVORIN_TESTS_SUPPORT_QUIET_UI_H_
#define TAVORIN_TESTS_SUPPORT_QUIET_UI_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/user_interface.h"
#include "base/gbk.h"

namespace tavorin {

class QuietUi final : public UserInterface {
 public:
  explicit QuietUi(std::FILE* echo = nullptr) : echo_(echo) {}

  void ShowError(std::string_view text) override { Note("error", text); }
  void ShowWarning(std::string_view text) override { Note("warning", text); }
  bool AskYesNo(std::string_view) override { return true; }
  void ShowFileError(const FileError& error) override { Note("file error", error.message()); }
  void ShowProgress(std::string_view, std::string_view, std::string_view, std::string_view,
                    ProgressCount) override {
    ++progress_calls_;
  }
  void CloseProgress() override {}
  void ShowNotice(std::string_view text) override { Note("notice", text); }

  // The number of ShowProgress calls since the start or the last Reset.
  std::int64_t progress_calls() const { return progress_calls_; }
  // The GBK text of the last message, or "" when there was none.
  const std::string& message() const { return message_; }
  void Reset() {
    progress_calls_ = 0;
    message_.clear();
  }

 private:
  void Note(const char* kind, std::string_view text) {
    message_.assign(text);
    if (echo_ != nullptr) std::fprintf(echo_, "%s: %s\n", kind, GbkToUtf8(text).c_str());
  }

  std::FILE* echo_;
  std::int64_t progress_calls_ = 0;
  std::string message_;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_QUIET_UI_H_
