/*
 * Keeps the progress dialog in step with a running conversion. Show stores the texts in lines_
 * and, when an update is due, has Update run on the owner's thread; Update creates the dialog or
 * carries the lines that differ into shown_ and the controls. RequestCancel stops nothing itself:
 * it sets a flag for the conversion to read, which Close clears. Hold and WaitWhileHeld form a
 * separate gate with its own mutex.
 */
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
      // Messages that arrive before this one find self null, hence the checks in the other cases.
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
    // A close request counts as Cancel and leaves the dialog open.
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
  const bool first = !started_;
  started_ = true;
  if (first) updates_ = 0;
  // The first call does not count, since && stops before the increment, but it takes a reading of
  // its own below. With a watcher set throughout, call 10001 brings updates_ to 10000 and takes
  // the next one.
  const bool reading = !first && watcher_ != nullptr && ++updates_ % kReadingInterval == 0;
  const auto now = std::chrono::steady_clock::now();
  if (!first && !reading && now - last_paint_ < repaint_interval_) return;
  last_paint_ = now;
  RunOnThreadOf(owner_, [&] { Update(first, first || reading); });
}

void ProgressWindow::Update(bool open, bool reading) {
  if (open && !window_ && !creation_failed_) {
    // Set before the dialog exists, because WM_INITDIALOG arrives inside CreateDialogParamW and
    // fills the controls from shown_. The comparison below then finds nothing changed.
    shown_ = lines_;
    window_.reset(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PROGRESS), owner_,
                                       DialogProc, reinterpret_cast<LPARAM>(this)));
    // Without a window the conversion goes on; no second try for every row.
    if (!window_) creation_failed_ = true;
    // A request made before the window existed could not disable the button.
    if (window_ && cancel_requested_) ::EnableWindow(::GetDlgItem(window_.get(), IDCANCEL), FALSE);
    if (window_) Paint(true);
  }
  if (!window_) return;
  bool changed = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (shown_[i] == lines_[i]) continue;
    shown_[i] = lines_[i];
    DialogItemSetText(window_.get(), kLineIds[i], shown_[i]);
    changed = true;
  }
  if (changed) Paint(false);
  if (reading) TakeReading();
}

void ProgressWindow::Flush() {
  RunOnThreadOf(owner_, [&] { Update(false, false); });
}

void ProgressWindow::Close() {
  RunOnThreadOf(owner_, [&] {
    window_.reset();
    for (std::string& line : shown_) line.clear();
    creation_failed_ = false;
  });
  for (std::string& line : lines_) line.clear();
  started_ = false;
  cancel_requested_ = false;
}

void ProgressWindow::RequestCancel() {
  cancel_requested_ = true;
  if (window_) ::EnableWindow(::GetDlgItem(window_.get(), IDCANCEL), FALSE);
}

void ProgressWindow::Hold(bool held) {
  {
    // Changing held_ under the mutex keeps a waiter from missing the notification between its test
    // of held_ and its sleep.
    const std::lock_guard lock(hold_mutex_);
    held_ = held;
  }
  hold_changed_.notify_all();
}

void ProgressWindow::WaitWhileHeld() {
  std::unique_lock lock(hold_mutex_);
  hold_changed_.wait(lock, [&] { return !held_; });
}

void ProgressWindow::Paint(bool whole) {
  // Paint what is invalid now, children included, rather than when the message loop next asks.
  UINT flags = RDW_UPDATENOW | RDW_ALLCHILDREN;
  if (whole) flags |= RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
  ::RedrawWindow(window_.get(), nullptr, nullptr, flags);
  // Counts the interval from the end of painting, so that a slow paint does not use it up.
  last_paint_ = std::chrono::steady_clock::now();
}

void ProgressWindow::set_watcher(HWND watcher) {
  watcher_ = watcher;
  if (watcher != nullptr && reading_message_ == 0) {
    reading_message_ = ::RegisterWindowMessageW(kReadingMessageName);
    if (reading_message_ == 0) watcher_ = nullptr;
  }
}

HWND ProgressWindow::WatcherFromEnvironment() {
  wchar_t text[32] = {};
  const DWORD length =
      ::GetEnvironmentVariableW(kWatcherVariable, text, static_cast<DWORD>(std::size(text)));
  // A length of the buffer's size or more means that the text did not fit.
  if (length == 0 || length >= std::size(text)) return nullptr;
  std::uintptr_t value = 0;
  for (DWORD i = 0; i < length; ++i) {
    // The limit leaves room for any next digit: with 32 bits it is 429496728, and 4294967289 still
    // fits.
    if (text[i] < L'0' || text[i] > L'9' || value > (UINTPTR_MAX - 9) / 10) return nullptr;
    value = value * 10 + static_cast<std::uintptr_t>(text[i] - L'0');
  }
  const auto watcher = reinterpret_cast<HWND>(value);
  return value != 0 && ::IsWindow(watcher) ? watcher : nullptr;
}

void ProgressWindow::TakeReading() {
  const HWND watcher = watcher_;
  if (watcher == nullptr || !window_) return;
  DWORD_PTR ignored = 0;
  // A timeout alone keeps the watcher, which is asked again at the next reading.
  if (!::SendMessageTimeoutW(watcher, reading_message_, 0, reinterpret_cast<LPARAM>(window_.get()),
                             SMTO_NORMAL, kReadingTimeout, &ignored) &&
      !::IsWindow(watcher)) {
    watcher_ = nullptr;  // the watcher has gone
  }
}

}  // namespace tavorin::win32
