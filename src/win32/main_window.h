// The main window of Tavorin.exe: it owns the state of the conversions (the workspace with its
// project directory, and the progress window) and dispatches the menu commands to them. Every
// command runs to its end inside its handler; while a conversion runs, its progress window
// handles the program's messages between rows, so the main window may be asked for another
// command (refused) or to close (which first asks whether to cancel the conversion).
#ifndef TAVORIN_WIN32_MAIN_WINDOW_H_
#define TAVORIN_WIN32_MAIN_WINDOW_H_

#include <windows.h>

#include "app/project.h"
#include "base/file_services.h"
#include "win32/progress_window.h"
#include "win32/window_ui.h"
#include "win32/window_util.h"

namespace tavorin::win32 {

class MainWindow {
 public:
  // Takes the current directory as the start-up directory and reads (or first writes) its
  // TAVORIN.CFG. Throws FileError when that fails; no window exists then.
  explicit MainWindow(FileSystem& fs);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the window class (once per process) and creates the window, maximised, with its
  // title and menu. False when the window system refuses either.
  bool Create();

  HWND hwnd() const { return hwnd_; }
  HACCEL accelerators() const { return accelerators_.get(); }
  // The progress window while one is open, for IsDialogMessage.
  HWND progress_hwnd() const { return progress_.hwnd(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(UINT id);
  void SetDirectoryCommand();
  // Runs a conversion with the commands of the menu greyed; afterwards closes the window when
  // that was asked meanwhile.
  template <typename Conversion>
  void RunConversion(Conversion&& conversion);
  void OnCloseDuringConversion();
  // The check of TAGNAME.CSV, its report in the report dialog.
  void CheckCsvCommand();

  HWND hwnd_ = nullptr;
  ProgressWindow progress_;
  WindowUi ui_;
  Workspace workspace_;
  UniqueAccel accelerators_;
  bool converting_ = false;
  bool close_when_done_ = false;
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_MAIN_WINDOW_H_
