#include "cli/console_ui.h"

#include "base/gbk.h"
#include "cli/console.h"

namespace tavorin {

ConsoleUi::ConsoleUi(bool assume_yes)
    : assume_yes_(assume_yes), progress_to_terminal_(console::StderrIsTerminal()) {}

void ConsoleUi::Message(std::string_view caption, std::string_view text) {
  if (progress_shown_) CloseProgress();
  // A text of several lines becomes one "caption: line" for each.
  line_.clear();
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    AppendGbkAsUtf8(caption, line_);
    line_ += ": ";
    AppendGbkAsUtf8(text.substr(begin, end - begin), line_);
    line_ += '\n';
    begin = end + 1;
  }
  console::WriteStderr(line_);
}

void ConsoleUi::ShowError(std::string_view text) { Message("错误信息"_gbk, text); }

void ConsoleUi::ShowWarning(std::string_view text) { Message("警告"_gbk, text); }

void ConsoleUi::ShowFileError(const FileError& error) { Message("Tavorin", error.message()); }

void ConsoleUi::ShowNotice(std::string_view text) { Message("Tavorin", text); }

bool ConsoleUi::CancelRequested() { return console::Interrupted(); }

bool ConsoleUi::AsksAtTerminal() const { return !assume_yes_ && console::StdinIsTerminal(); }

bool ConsoleUi::AskYesNo(std::string_view text) {
  if (assume_yes_) return true;
  if (!console::StdinIsTerminal()) {
    Message("警告"_gbk, text);
    console::WriteStderr(
        "tavorin-cli: no terminal to answer the question; the answer is No (use --yes to "
        "answer Yes)\n");
    return false;
  }
  // The lines above the question's own, then the question with the prompt behind it.
  const std::size_t last = text.rfind('\n');
  if (last != std::string_view::npos) Message("警告"_gbk, text.substr(0, last));
  std::string prompt;
  AppendGbkAsUtf8("警告"_gbk, prompt);
  prompt += ": ";
  AppendGbkAsUtf8(last == std::string_view::npos ? text : text.substr(last + 1), prompt);
  prompt += " [y/N] ";
  console::WriteStderr(prompt);
  const std::optional<std::string> answer = console::ReadLine();
  return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes");
}

bool ConsoleUi::ProgressShows(ProgressCount count) {
  if (!progress_to_terminal_) return false;
  // A terminal shows a few tens of updates a second at most; the last one always shows.
  const bool last = count.total > 0 && count.done == count.total;
  return !progress_shown_ || last ||
         std::chrono::steady_clock::now() - last_progress_ >= std::chrono::milliseconds(40);
}

void ConsoleUi::ShowProgress(std::string_view line1, std::string_view line2, std::string_view line3,
                             std::string_view line4, ProgressCount count) {
  if (!ProgressShows(count)) return;
  last_progress_ = std::chrono::steady_clock::now();
  line_.assign("\r\x1b[K");
  // One short line, so that the terminal does not wrap it: the counter of the fourth line, then
  // the most specific of the others.
  std::string_view text = line1;
  for (const std::string_view line : {line2, line3}) {
    if (!line.empty()) text = line;
  }
  if (!line4.empty()) {
    AppendGbkAsUtf8(line4, line_);
    line_ += "  ";
  }
  AppendGbkAsUtf8(text, line_);
  console::WriteStderr(line_);
  progress_shown_ = true;
}

void ConsoleUi::CloseProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  console::WriteStderr("\r\x1b[K");
}

}  // namespace tavorin
