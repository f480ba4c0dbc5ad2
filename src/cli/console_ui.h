// The user interface of the console program: every message is one stderr line "CAPTION: TEXT",
// the question is asked at the terminal, and progress is one line rewritten in place when stderr
// is a terminal.
#ifndef TAVORIN_CLI_CONSOLE_UI_H_
#define TAVORIN_CLI_CONSOLE_UI_H_

#include <chrono>
#include <string>

#include "app/user_interface.h"

namespace tavorin {

class ConsoleUi final : public UserInterface {
 public:
  // `assume_yes` answers every question with Yes without asking.
  explicit ConsoleUi(bool assume_yes = false);

  void ShowError(std::string_view text) override;
  void ShowWarning(std::string_view text) override;
  bool AskYesNo(std::string_view text) override;
  void ShowFileError(const FileError& error) override;
  void ShowProgress(std::string_view line1, std::string_view line2, std::string_view line3,
                    std::string_view line4, ProgressCount count) override;
  bool ProgressShows(ProgressCount count) override;
  void CloseProgress() override;
  void ShowNotice(std::string_view text) override;
  // Ctrl+C was pressed (console::WatchInterrupt).
  bool CancelRequested() override;

  // Writes "caption: text" as a line of its own; texts are GBK.
  void Message(std::string_view caption, std::string_view text);

  // True when AskYesNo puts its question to a person at the terminal (no --yes, and stdin is a
  // terminal).
  bool AsksAtTerminal() const;

 private:
  bool assume_yes_;
  bool progress_to_terminal_;
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point last_progress_{};
  std::string line_;  // reused for every progress line
};

}  // namespace tavorin

#endif  // TAVORIN_CLI_CONSOLE_UI_H_
