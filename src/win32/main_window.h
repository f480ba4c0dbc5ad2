// The main window of Tavorin.exe: it owns the state of the conversions (the workspace with its
// project directory, and the progress window) and dispatches the menu commands to them. Every
// command runs to its end inside its handler. A conversion runs on a thread of its own while the
// handler goes on handling the program's messages, so the window paints, its menus open and it
// can be moved while the conversion goes on; it may be asked for another command (refused) or to
// close (which first asks whether to cancel the conversion). The conversion shows its boxes and
// its progress through the window's thread (WindowUi).
#ifndef TAVORIN_WIN32_MAIN_WINDOW_H_
#define TAVORIN_WIN32_MAIN_WINDOW_H_

#include <windows.h>

#include <functional>

#include "app/format.h"
#include "app/project.h"
#include "base/file_services.h"
#include "import/import_command.h"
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
  // What the program's message loop does with a message before it dispatches it: the keys of
  // the progress window and the accelerators. True when the message was handled so.
  bool TranslateProgramMessage(MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(UINT id);
  void SetDirectoryCommand();
  // The restore dialog, then the restore of the generation chosen there.
  void RestoreFromDialog();
  // Runs a conversion on a thread of its own with the commands of the menu greyed, handling the
  // program's messages until it has ended; afterwards closes the window when that was asked
  // meanwhile.
  void RunConversion(const std::function<void()>& conversion);
  void OnCloseDuringConversion();
  // The check of TAGNAME.CSV or TAGNAME.XLSX, its report in the report dialog.
  void RunCheck(Format format);

  HWND hwnd_ = nullptr;
  ProgressWindow progress_;
  WindowUi ui_;
  Workspace workspace_;
  UniqueAccel accelerators_;
  bool converting_ = false;
  bool conversion_done_ = false;  // the conversion's thread has finished
  bool close_when_done_ = false;
};

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_MAIN_WINDOW_H_
