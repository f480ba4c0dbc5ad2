// The user interface of the commands in Tavorin.exe: message boxes owned by the main window or
// by the open dialog, the report dialog for a warning too long for a box, and the progress
// window with its Cancel button. A conversion calls it from a thread of its own: every box and
// window is shown on the thread of the owner, which the call waits for (RunOnThreadOf).
#ifndef TAVORIN_WIN32_WINDOW_UI_H_
#define TAVORIN_WIN32_WINDOW_UI_H_

#include <windows.h>

#include <cstddef>
#include <functional>

#include "app/user_interface.h"
#include "win32/progress_window.h"
#include "win32/window_util.h"

namespace tavorin::win32 {

class WindowUi final : public UserInterface {
 public:
  // `progress` may be nullptr: a dialog's checks show no progress.
  WindowUi(HWND owner, ProgressWindow* progress) : owner_(owner), progress_(progress) {}

  void set_owner(HWND owner) { owner_ = owner; }

  void ShowError(std::string_view text) override;
  void ShowWarning(std::string_view text) override;
  void ShowReport(std::string_view text, std::string_view file_path) override;
  bool AskYesNo(std::string_view text) override;
  bool AskYesNoWithOption(std::string_view text, std::string_view option, bool& checked) override;
  void ShowFileError(const FileError& error) override;
  void ShowProgress(std::string_view line1, std::string_view line2, std::string_view line3,
                    std::string_view line4, ProgressCount count) override;
  void CloseProgress() override;
  void ShowNotice(std::string_view text) override;
  bool CancelRequested() override;

  // A warning of more lines than this (or of more bytes than kMaxBoxBytes) goes to the report
  // dialog; a shorter one is a message box.
  static constexpr int kMaxBoxLines = 5;
  static constexpr std::size_t kMaxBoxBytes = 600;

 private:
  // The progress window shows its current texts before a box covers it.
  void FlushProgress();
  // Runs `call` on the owner's thread.
  void OnOwnerThread(const std::function<void()>& call) const { RunOnThreadOf(owner_, call); }

  HWND owner_;
  ProgressWindow* progress_;
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_WINDOW_UI_H_
