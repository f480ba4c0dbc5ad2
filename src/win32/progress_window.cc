#include "win32/progress_window.h"

#include <cstdint>
#include <iterator>

#include "base/wide_text.h"
#include "win32/resource.h"
#include "win32/texts.h"

namespace tavorin::win32 {
namespace {

constexpr int kLineIds[4] = {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_LINE3,
                             IDC_PROGRESS_LINE4};

}  // namespace

INT_PTR CALLBACK ProgressWindow::DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  auto* self = reinterpret_cast<ProgressWindow*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      self = reinterpret_cast<ProgressWindow*>(lparam);
      for (std::size_t i = 0; i < self->shown_.size(); ++i) {
        DialogItemSetText(dialog, kLineIds[i], self->shown_[i]);
      }
      DialogItemSetText(dialog, IDCANCEL, texts::kCancel);
      return TRUE;  // the focus goes to Cancel, so that Escape, Enter and Space reach it
    }
    case WM_COMMAND:
      // Cancel, Escape or Enter.
      if (self != nullptr && (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK)) {
        self->RequestCancel();
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      if (self != nullptr) self->RequestCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

void ProgressWindow::Show(const std::array<std::string_view, 4>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines_[i] != lines[i]) lines_[i].assign(lines[i]);
  }
  if (!window_ && !creation_failed_) {
    shown_ = lines_;
    window_.reset(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PROGRESS), owner_,
                                       DialogProc, reinterpret_cast<LPARAM>(this)));
    if (window_) {
      if (cancel_requested_) ::EnableWindow(::GetDlgItem(window_.get(), IDCANCEL), FALSE);
      Paint(true);
      PumpMessages();
      updates_ = 0;
      TakeReading();
      return;
    }
    // The conversion goes on without a window; its messages are still handled in turn.
    creation_failed_ = true;
  }
  const bool reading = watcher_ != nullptr && window_ && ++updates_ % kReadingInterval == 0;
  const auto now = std::chrono::steady_clock::now();
  if (!reading && now - last_paint_ < repaint_interval_) return;
  last_paint_ = now;
  Flush();
  PumpMessages();
  if (reading) TakeReading();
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
  cancel_requested_ = false;
  creation_failed_ = false;
}

void ProgressWindow::RequestCancel() {
  cancel_requested_ = true;
  if (window_) ::EnableWindow(::GetDlgItem(window_.get(), IDCANCEL), FALSE);
}

void ProgressWindow::Paint(bool whole) {
  // Paint what is invalid now, children included, rather than when the message loop next asks.
  UINT flags = RDW_UPDATENOW | RDW_ALLCHILDREN;
  if (whole) flags |= RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
  ::RedrawWindow(window_.get(), nullptr, nullptr, flags);
  last_paint_ = std::chrono::steady_clock::now();
}

void ProgressWindow::set_watcher(HWND watcher) {
  watcher_ = watcher;
  if (watcher_ != nullptr && reading_message_ == 0) {
    reading_message_ = ::RegisterWindowMessageW(kReadingMessageName);
    if (reading_message_ == 0) watcher_ = nullptr;
  }
}

HWND ProgressWindow::WatcherFromEnvironment() {
  wchar_t text[32] = {};
  const DWORD length =
      ::GetEnvironmentVariableW(kWatcherVariable, text, static_cast<DWORD>(std::size(text)));
  if (length == 0 || length >= std::size(text)) return nullptr;
  std::uintptr_t value = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9' || value > (UINTPTR_MAX - 9) / 10) return nullptr;
    value = value * 10 + static_cast<std::uintptr_t>(text[i] - L'0');
  }
  const auto watcher = reinterpret_cast<HWND>(value);
  return value != 0 && ::IsWindow(watcher) ? watcher : nullptr;
}

void ProgressWindow::TakeReading() {
  if (watcher_ == nullptr || !window_) return;
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(watcher_, reading_message_, 0, reinterpret_cast<LPARAM>(window_.get()),
                             SMTO_NORMAL, kReadingTimeout, &ignored) &&
      !::IsWindow(watcher_)) {
    watcher_ = nullptr;  // the watcher has gone
  }
}

void ProgressWindow::PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program is to end: the conversion stops, and the program's own loop sees the quit
      // message again once the command has ended.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      RequestCancel();
      return;
    }
    if (window_ && ::IsDialogMessageW(window_.get(), &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace tavorin::win32
