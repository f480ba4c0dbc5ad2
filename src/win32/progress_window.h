// The progress window: a modeless dialog of four centred lines that a conversion shows while it
// runs. The conversions pump no messages, so every update paints the window itself; updates
// closer together than kRepaintInterval change the texts but leave the painting to the next one.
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

  explicit ProgressWindow(HWND owner = nullptr) : owner_(owner) {}

  void set_owner(HWND owner) { owner_ = owner; }

  // Creates the window, centred and shown, at the first call; later calls change its lines in
  // place. When the window cannot be created, the conversion goes on without it.
  void Show(const std::array<std::string_view, 4>& lines);
  // Destroys the window; the next Show creates a new one.
  void Close();

  // The open window, for the message loop's IsDialogMessage; nullptr when there is none.
  HWND hwnd() const { return window_.get(); }

 private:
  void Paint(bool whole);

  HWND owner_;
  UniqueWindow window_;
  std::array<std::string, 4> lines_;  // the texts the controls hold
  std::chrono::steady_clock::time_point last_paint_{};
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_PROGRESS_WINDOW_H_
