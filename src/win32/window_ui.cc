/*
 * Carries a conversion's messages, questions and progress to the user. Each box first flushes the
 * progress window and then runs through OnOwnerThread, which returns after the box is closed; the
 * lambdas can therefore capture locals by reference. Warnings pass through ShowReport, which picks
 * a message box or the report dialog by size. Without a progress window, the progress calls do
 * nothing and CancelRequested answers false.
 */
#include "win32/window_ui.h"

#include <algorithm>

#include "base/file_services.h"
#include "win32/dialogs.h"
#include "win32/report_dialog.h"
#include "win32/texts.h"
#include "win32/window_util.h"

namespace tavorin::win32 {

void WindowUi::ShowError(std::string_view text) {
  FlushProgress();
  OnOwnerThread([&] { ErrorBox(owner_, text); });
}

void WindowUi::ShowWarning(std::string_view text) { ShowReport(text, "REPORT.TXT"); }

void WindowUi::ShowReport(std::string_view text, std::string_view file_path) {
  FlushProgress();
  // Counts separators plus one, so a trailing '\n' adds an empty last line: five '\n' make 6
  // lines, over kMaxBoxLines.
  const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
  OnOwnerThread([&] {
    // Either limit is enough: 5 lines of 600 bytes in total still fit a box, 601 bytes do not.
    if (lines > kMaxBoxLines || text.size() > kMaxBoxBytes) {
      RunReportDialog(owner_, texts::kWarningCaption, text, PlatformFileSystem(), file_path);
    } else {
      MsgBox(owner_, text, texts::kWarningCaption, MB_ICONEXCLAMATION | MB_OK);
    }
  });
}

void WindowUi::ShowNotice(std::string_view text) {
  FlushProgress();
  OnOwnerThread([&] { MsgBox(owner_, text, texts::kAppName, MB_ICONINFORMATION | MB_OK); });
}

bool WindowUi::CancelRequested() {
  if (progress_ == nullptr) return false;
  // While the owner asks whether to stop, the conversion waits here for the answer.
  progress_->WaitWhileHeld();
  return progress_->cancel_requested();
}

bool WindowUi::AskYesNo(std::string_view text) {
  FlushProgress();
  // The answer counts as No unless the box reports IDYES.
  bool yes = false;
  OnOwnerThread([&] {
    yes = MsgBox(owner_, text, texts::kWarningCaption, MB_ICONQUESTION | MB_YESNO) == IDYES;
  });
  return yes;
}

bool WindowUi::AskYesNoWithOption(std::string_view text, std::string_view option, bool& checked) {
  FlushProgress();
  bool yes = false;
  OnOwnerThread([&] { yes = RunQuestionWithOption(owner_, text, option, checked); });
  return yes;
}

void WindowUi::ShowFileError(const FileError& error) {
  FlushProgress();
  OnOwnerThread([&] { FileErrorBox(owner_, error.message()); });
}

// The count is not used here; just the four lines are passed on.
void WindowUi::ShowProgress(std::string_view line1, std::string_view line2, std::string_view line3,
                            std::string_view line4, ProgressCount) {
  if (progress_ != nullptr) progress_->Show({line1, line2, line3, line4});
}

void WindowUi::FlushProgress() {
  if (progress_ != nullptr) progress_->Flush();
}

void WindowUi::CloseProgress() {
  if (progress_ != nullptr) progress_->Close();
}

}  // namespace tavorin::win32
