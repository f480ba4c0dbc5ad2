// The user interface of the commands in Tavorin.exe: message boxes owned by the main window or
// by the open dialog, the report dialog for a warning too long for a box, and the progress
// window with its Cancel button.
#ifndef TAVORIN_WIN32_WINDOW_UI_H_
#define TAVORIN_WIN32_WINDOW_UI_H_

#include <windows.h>

#include <cstddef>

#include "app/user_interface.h"
#include "win32/progress_window.h"

namespace tavorin::win32 {

class WindowUi final : public UserInterface {
 public:
  // `progress` may be nullptr: a dialog's checks show no progress.
  WindowUi(HWND owner, ProgressWindow* progress) : owner_(owner), progress_(progress) {}

  void set_owner(HWND owner) { owner_ = owner; }

  void ShowError(std::string_view text) override;
  void ShowWarning(std::string_view text) override;
  bool AskYesNo(std::string_view text) override;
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
  // A message box lets the window system paint again: the progress window shows the current
  // texts first.
  void FlushProgress();

  HWND owner_;
  ProgressWindow* progress_;
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_WINDOW_UI_H_
