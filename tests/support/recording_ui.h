// A UserInterface that records what a command showed and answers its questions as told.
#ifndef TAVORIN_TESTS_SUPPORT_RECORDING_UI_H_
#define TAVORIN_TESTS_SUPPORT_RECORDING_UI_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/user_interface.h"

namespace tavorin {

class RecordingUi : public UserInterface {
 public:
  // Every message in order, as "kind: text" with kind error, warning, question, file-error or
  // notice.
  std::vector<std::string> messages;
  // Every progress update's third and fourth line.
  std::vector<std::string> progress_lines;
  std::vector<std::string> counter_lines;
  int progress_windows_opened = 0;
  bool progress_open = false;
  bool answer = true;
  // The user asks to stop once this many progress updates were shown (-1: never).
  int cancel_after_updates = -1;

  void ShowError(std::string_view text) override { Record("error", text); }
  void ShowWarning(std::string_view text) override { Record("warning", text); }
  // A report is recorded as a warning, its proposed file in report_path.
  void ShowReport(std::string_view text, std::string_view file_path) override {
    report_path = std::string(file_path);
    Record("warning", text);
  }
  std::string report_path;
  bool AskYesNo(std::string_view text) override {
    Record("question", text);
    return answer;
  }
  // The check box of the last question that had one, and whether the answer checks it.
  std::string offered_option;
  bool check_option = false;
  bool AskYesNoWithOption(std::string_view text, std::string_view option, bool& checked) override {
    offered_option = std::string(option);
    if (check_option) checked = true;
    return AskYesNo(text);
  }
  void ShowFileError(const FileError& error) override { Record("file-error", error.message()); }
  void ShowProgress(std::string_view line1, std::string_view, std::string_view line3,
                    std::string_view line4, ProgressCount) override {
    if (!progress_open) ++progress_windows_opened;
    progress_open = true;
    first_progress_line = std::string(line1);
    progress_lines.emplace_back(line3);
    counter_lines.emplace_back(line4);
  }
  void CloseProgress() override { progress_open = false; }
  void ShowNotice(std::string_view text) override { Record("notice", text); }
  bool CancelRequested() override {
    return cancel_after_updates >= 0 &&
           static_cast<int>(progress_lines.size()) >= cancel_after_updates;
  }

  std::string first_progress_line;

  // The first warning without its first line: the findings of an import's report below its
  // heading.
  std::string ReportBody() const {
    const std::string warning = First("warning");
    const std::size_t end = warning.find('\n');
    return end == std::string::npos ? std::string() : warning.substr(end + 1);
  }

  // The text of the first message of `kind` (as in `messages`), or "" when there is none.
  std::string First(std::string_view kind) const {
    const std::string prefix = std::string(kind) + ": ";
    for (const std::string& m : messages) {
      if (m.starts_with(prefix)) return m.substr(prefix.size());
    }
    return {};
  }

 private:
  void Record(std::string_view kind, std::string_view text) {
    messages.push_back(std::string(kind) + ": " + std::string(text));
  }
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_RECORDING_UI_H_
