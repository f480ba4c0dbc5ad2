// The progress window: a modeless dialog of four centred lines that a conversion shows while it
// runs. The conversions pump no messages, so the window paints itself. Setting a text paints it
// at once, and doing that for every one of tens of thousands of tags would make the export many
// times slower, so an update that comes sooner than kRepaintInterval after the last painting only
// keeps its texts; the next due update, or Flush, puts the current ones on screen.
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

  explicit ProgressWindow(HWND owner = nullptr,
                          std::chrono::milliseconds repaint_interval = kRepaintInterval)
      : owner_(owner), repaint_interval_(repaint_interval) {}

  void set_owner(HWND owner) { owner_ = owner; }

  // Creates the window, centred and shown, at the first call; later calls change its lines in
  // place. When the window cannot be created, the conversion goes on without it.
  void Show(const std::array<std::string_view, 4>& lines);
  // Puts texts that an update kept back on screen, before anything else is shown.
  void Flush();
  // Destroys the window; the next Show creates a new one.
  void Close();

  // The open window, for the message loop's IsDialogMessage; nullptr when there is none.
  HWND hwnd() const { return window_.get(); }

 private:
  void Paint(bool whole);

  HWND owner_;
  std::chrono::milliseconds repaint_interval_;
  UniqueWindow window_;
  std::array<std::string, 4> lines_;  // the current texts
  std::array<std::string, 4> shown_;  // the texts the controls hold
  std::chrono::steady_clock::time_point last_paint_{};
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_PROGRESS_WINDOW_H_
