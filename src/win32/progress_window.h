// The progress window: a modeless dialog of four centred lines and a Cancel button that a
// conversion shows while it runs. The conversion runs on the program's one thread and calls Show
// for every row; at most every kRepaintInterval, Show puts the current texts on screen and
// handles the messages that wait for the program's windows, so that the program keeps answering
// (and painting, and hearing Cancel) throughout. Setting a text paints it at once, and doing that
// for every one of tens of thousands of tags would make the export many times slower, so an
// update that comes sooner only keeps its texts; the next due update, or Flush, shows them.
//
// A watcher (the end-to-end tests' window) can take readings of the window at fixed points of a
// conversion, the same on a slow machine as on a fast one: when the window opens and at every
// kReadingInterval-th update after that. Such an update is put on screen at once, whatever the
// time; the window then sends the watcher the registered message kReadingMessageName with its own
// handle as lParam and goes on when the watcher has answered, after kReadingTimeout at most.
// Messages sent to the program meanwhile are handled, so it answers throughout. Without a watcher
// the window sends nothing.
#ifndef TAVORIN_WIN32_PROGRESS_WINDOW_H_
#define TAVORIN_WIN32_PROGRESS_WINDOW_H_

#include <windows.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "win32/window_util.h"

namespace tavorin::win32 {

class ProgressWindow {
 public:
  static constexpr std::chrono::milliseconds kRepaintInterval{30};
  static constexpr long long kReadingInterval = 10000;  // updates
  static constexpr UINT kReadingTimeout = 20000;        // ms
  static constexpr wchar_t kReadingMessageName[] = L"Tavorin progress reading";
  // The environment variable that names the watcher: its window handle, in decimal.
  static constexpr wchar_t kWatcherVariable[] = L"TAVORIN_PROGRESS_WATCHER";

  explicit ProgressWindow(HWND owner = nullptr,
                          std::chrono::milliseconds repaint_interval = kRepaintInterval)
      : owner_(owner), repaint_interval_(repaint_interval) {}
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void set_owner(HWND owner) { owner_ = owner; }
  // nullptr: no watcher.
  void set_watcher(HWND watcher);
  // The window that kWatcherVariable names, when there is one.
  static HWND WatcherFromEnvironment();

  // Creates the window, centred, shown and active, at the first call; later calls change its
  // lines in place. When the window cannot be created, the conversion goes on without it. A due
  // call also handles the waiting messages of every window of this thread.
  void Show(const std::array<std::string_view, 4>& lines);
  // Puts texts that an update kept back on screen, before anything else is shown.
  void Flush();
  // Destroys the window and forgets a request to stop; the next Show creates a new window.
  void Close();

  // The user asked to stop: Cancel, Escape or a close request of the window, or the main window
  // closing. Cancel is then disabled; the request lasts until Close.
  void RequestCancel();
  bool cancel_requested() const { return cancel_requested_; }

  // The open window, for the message loop's IsDialogMessage; nullptr when there is none.
  HWND hwnd() const { return window_.get(); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(bool whole);
  // Handles the messages that wait for this thread, as the program's message loop would.
  void PumpMessages();
  // Lets the watcher read the window, and waits until it has.
  void TakeReading();

  HWND owner_;
  std::chrono::milliseconds repaint_interval_;
  UniqueWindow window_;
  std::array<std::string, 4> lines_;  // the current texts
  std::array<std::string, 4> shown_;  // the texts the controls hold
  std::chrono::steady_clock::time_point last_paint_{};
  bool cancel_requested_ = false;
  bool creation_failed_ = false;  // until Close: no second try for every row
  HWND watcher_ = nullptr;
  UINT reading_message_ = 0;
  long long updates_ = 0;  // since the window opened
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_PROGRESS_WINDOW_H_
