#include "win32/progress_window.h"

#include "base/wide_text.h"
#include "win32/resource.h"

namespace tavorin::win32 {
namespace {

constexpr int kLineIds[4] = {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_LINE3,
                             IDC_PROGRESS_LINE4};

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* lines = reinterpret_cast<const std::array<std::string, 4>*>(lparam);
      for (std::size_t i = 0; i < lines->size(); ++i) {
        DialogItemSetText(dialog, kLineIds[i], (*lines)[i]);
      }
      return TRUE;
    }
    case WM_COMMAND:
      // Escape or Enter once messages flow again: the window hides and stays the owner's.
      if (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK) {
        ::ShowWindow(dialog, SW_HIDE);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      ::ShowWindow(dialog, SW_HIDE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ProgressWindow::Show(const std::array<std::string_view, 4>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines_[i] != lines[i]) lines_[i].assign(lines[i]);
  }
  if (!window_) {
    shown_ = lines_;
    window_.reset(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PROGRESS), owner_,
                                       ProgressProc, reinterpret_cast<LPARAM>(&shown_)));
    if (window_) Paint(true);
    return;
  }
  if (std::chrono::steady_clock::now() - last_paint_ < repaint_interval_) return;
  if (!::IsWindowVisible(window_.get())) {
    // Hidden by Escape once messages flowed: a new run shows it again.
    Flush();
    ::ShowWindow(window_.get(), SW_SHOWNA);
    Paint(true);
    return;
  }
  Flush();
}

void ProgressWindow::Flush() {
  if (!window_) return;
  bool changed = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (shown_[i] == lines_[i]) continue;
    shown_[i] = lines_[i];
    DialogItemSetText(window_.get(), kLineIds[i], shown_[i]);
    changed = true;
  }
  if (changed) Paint(false);
}

void ProgressWindow::Close() {
  window_.reset();
  for (std::string& line : lines_) line.clear();
  for (std::string& line : shown_) line.clear();
}

void ProgressWindow::Paint(bool whole) {
  // No message is pumped while a conversion runs: paint what is invalid now, children included.
  UINT flags = RDW_UPDATENOW | RDW_ALLCHILDREN;
  if (whole) flags |= RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
  ::RedrawWindow(window_.get(), nullptr, nullptr, flags);
  last_paint_ = std::chrono::steady_clock::now();
}

}  // namespace tavorin::win32
