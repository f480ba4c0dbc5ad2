// The progress window: a modeless dialog of four centred lines and a Cancel button that a
// conversion shows while it runs. The window belongs to the thread of its owner (the main
// window), which handles its messages; the conversion runs on a thread of its own and calls Show
// for every row. Handing texts from one thread to the other costs a round trip through the window
// system, and doing that for every one of tens of thousands of tags would make the export many
// times slower, so at most every kRepaintInterval an update reaches the window; an update that
// comes sooner only keeps its texts; the next due update, or Flush, shows them.
//
// A watcher (the end-to-end tests' window) can take readings of the window at fixed points of a
// conversion, the same on a slow machine as on a fast one: when the window opens and at every
// kReadingInterval-th update after that. Such an update is put on screen at once, whatever the
// time; the window then sends the watcher the registered message kReadingMessageName with its own
// handle as lParam, and the conversion goes on when the watcher has answered, after
// kReadingTimeout at most. The window's thread handles the messages sent to it meanwhile.
// Without a watcher the window sends nothing.
#ifndef TAVORIN_WIN32_PROGRESS_WINDOW_H_
#define TAVORIN_WIN32_PROGRESS_WINDOW_H_

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

  // Show, Flush and Close come from the conversion's thread (or the owner's own); they run their
  // work on the owner's thread (RunOnThreadOf), so the owner's window procedure must pass
  // kRunOnThreadMessage to HandleRunOnThread.
  //
  // Creates the window, centred, shown and active, at the first call; later calls change its
  // lines in place. When the window cannot be created, the conversion goes on without it.
  void Show(const std::array<std::string_view, 4>& lines);
  // Puts texts that an update kept back on screen, before anything else is shown.
  void Flush();
  // Destroys the window and forgets a request to stop; the next Show creates a new window.
  void Close();

  // The user asked to stop: Cancel, Escape or a close request of the window, or the main window
  // closing. Cancel is then disabled; the request lasts until Close. On the owner's thread.
  void RequestCancel();
  // From any thread.
  bool cancel_requested() const { return cancel_requested_; }

  // While held (the owner asks the user whether to stop), WaitWhileHeld does not return: the
  // conversion waits there, between rows and before it puts a file in place, for the answer.
  void Hold(bool held);
  void WaitWhileHeld();

  // The open window, for the message loop's IsDialogMessage; nullptr when there is none.
  HWND hwnd() const { return window_.get(); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  // On the owner's thread: creates the window when `open` and none was tried yet, puts the
  // current texts on screen, and lets the watcher take a reading when `reading`.
  void Update(bool open, bool reading);
  void Paint(bool whole);
  // Lets the watcher read the window, and waits until it has.
  void TakeReading();

  HWND owner_;
  std::chrono::milliseconds repaint_interval_;
  // The conversion's side: the current texts and when they last went to the window.
  std::array<std::string, 4> lines_;
  bool started_ = false;   // Show was called since Close
  long long updates_ = 0;  // since the window opened
  std::chrono::steady_clock::time_point last_paint_{};
  // The owner's side: the window and the texts its controls hold.
  UniqueWindow window_;
  std::array<std::string, 4> shown_;
  bool creation_failed_ = false;  // until Close: no second try for every row
  std::atomic<HWND> watcher_ = nullptr;
  UINT reading_message_ = 0;
  std::atomic<bool> cancel_requested_ = false;
  std::mutex hold_mutex_;
  std::condition_variable hold_changed_;
  bool held_ = false;
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_PROGRESS_WINDOW_H_
