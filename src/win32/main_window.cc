#include "win32/main_window.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <thread>

#include "app/conversion.h"
#include "base/paths.h"
#include "base/wide_text.h"
#include "check/check_command.h"
#include "check/check_report.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "win32/dialogs.h"
#include "win32/menu.h"
#include "win32/report_dialog.h"
#include "win32/resource.h"
#include "win32/restore_dialog.h"
#include "win32/texts.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

// Overlapped window with caption, system menu, sizing border, minimise and maximise boxes,
// created maximised.
constexpr DWORD kMainStyle = 0x01CF0000;
// WS_OVERLAPPEDWINDOW is 0x00CF0000 and WS_MAXIMIZE 0x01000000, which together give 0x01CF0000.
static_assert(kMainStyle == (WS_OVERLAPPEDWINDOW | WS_MAXIMIZE));
// Horizontal and vertical redraw, double clicks.
constexpr UINT kClassStyle = 0x000B;
static_assert(kClassStyle == (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));

// The commands that a running conversion greys: another conversion, the directory dialog and the
// About box would each run inside it.
constexpr UINT kCommandsOfTheIdle[] = {ID_SET_DIRECTORY,   ID_EXPORT,          ID_IMPORT,
                                       ID_EXPORT_WORKBOOK, ID_IMPORT_WORKBOOK, ID_MERGE,
                                       ID_MERGE_WORKBOOK,  ID_CHECK,           ID_CHECK_WORKBOOK,
                                       ID_RESTORE,         ID_APP_ABOUT};

void EnableCommands(HWND window, bool enable) {
  const HMENU menu = ::GetMenu(window);
  // GetMenu gives null for a null window, which hwnd_ is once WM_DESTROY has been handled.
  if (menu == nullptr) return;
  for (const UINT id : kCommandsOfTheIdle) {
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }
  ::DrawMenuBar(window);
}

// Posted by the conversion's thread when it has finished.
constexpr UINT kConversionDoneMessage = WM_APP + 1;

bool RegisterMainClass(WNDPROC proc) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = kClassStyle;
  window_class.lpfnWndProc = proc;
  window_class.hInstance = ProgramInstance();
  window_class.hIcon = ::LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  window_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A system colour is passed as its index plus one, because a value of 0 would mean no brush.
  // Erasing does not use this brush: HandleMessage answers WM_ERASEBKGND with COLOR_WINDOW.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
  window_class.lpszClassName = texts::kWindowClass.data();
  // A class left registered by an earlier MainWindow of this process counts as success.
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// ui_ takes the address of progress_ and workspace_ is built with ui_, so the members must stay
// declared in that order. The project directory starts empty because LoadConfig needs the start-up
// directory already stored in workspace_.
MainWindow::MainWindow(FileSystem& fs)
    : ui_(nullptr, &progress_),
      workspace_{fs, ui_, fs.CurrentDirectory(), std::string()},
      accelerators_(BuildAccelerators()) {
  workspace_.project_directory = LoadConfig(fs, workspace_.startup_directory);
}

// With the user data cleared first, the messages of DestroyWindow go to DefWindowProcW, so no
// handler runs on an object being destroyed and no quit message is posted. After a normal close
// hwnd_ is already null and nothing is left to destroy.
MainWindow::~MainWindow() {
  progress_.Close();
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

bool MainWindow::Create() {
  if (!RegisterMainClass(&MainWindow::WindowProc)) return false;
  UniqueMenu menu = BuildMenuBar(MainMenuRows());
  const std::wstring title = GbkToWide(texts::kMainTitle);
  hwnd_ = ::CreateWindowExW(0, texts::kWindowClass.data(), title.c_str(), kMainStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu.get(),
                            ProgramInstance(), this);
  if (hwnd_ == nullptr) return false;
  menu.release();  // the window owns its menu now
  ui_.set_owner(hwnd_);
  progress_.set_owner(hwnd_);
  progress_.set_watcher(ProgressWindow::WatcherFromEnvironment());
  ::ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
  ::UpdateWindow(hwnd_);
  return true;
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and get
  // the default handling.
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  // CreateWindowExW sends messages before it returns, and their handlers already use hwnd_.
  if (self->hwnd_ == nullptr) self->hwnd_ = hwnd;
  return self->HandleMessage(message, wparam, lparam);
}

bool MainWindow::TranslateProgramMessage(MSG& message) {
  const HWND progress = progress_.hwnd();
  if (progress != nullptr && ::IsDialogMessageW(progress, &message)) return true;
  return hwnd_ != nullptr && ::TranslateAcceleratorW(hwnd_, accelerators_.get(), &message);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandleRunOnThread(message, lparam)) return 0;
  switch (message) {
    case kConversionDoneMessage:
      conversion_done_ = true;
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam));
      return 0;
    case WM_ERASEBKGND: {
      // The client area stays empty in the window colour.
      RECT client;
      ::GetClientRect(hwnd_, &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, ::GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_CLOSE:
      if (converting_) {
        OnCloseDuringConversion();
        return 0;
      }
      progress_.Close();
      ::DestroyWindow(hwnd_);
      return 0;
    case WM_KEYDOWN:
      // Escape stops a conversion here too, when the main window has the keyboard.
      if (converting_ && wparam == VK_ESCAPE) progress_.RequestCancel();
      return ::DefWindowProcW(hwnd_, message, wparam, lparam);
    case WM_DESTROY:
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd_, message, wparam, lparam);
  }
}

void MainWindow::OnCommand(UINT id) {
  if (converting_) {
    // Only Exit reaches a running conversion, and asks first.
    if (id == ID_APP_EXIT) {
      ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    } else if (std::find(std::begin(kCommandsOfTheIdle), std::end(kCommandsOfTheIdle), id) !=
               std::end(kCommandsOfTheIdle)) {
      ::MessageBeep(MB_OK);
    }
    return;
  }
  // No exception may cross the window system's frames: one that is not a file error (the
  // commands report those themselves) ends the command like a generic file error.
  try {
    switch (id) {
      case ID_SET_DIRECTORY:
        SetDirectoryCommand();
        break;
      case ID_EXPORT:
        RunConversion([&] { ExportCommand(workspace_); });
        break;
      case ID_IMPORT:
        // The check's summary stands above the question before a database is overwritten.
        RunConversion([&] { ImportCommand(workspace_, {}, CheckSummaryPreface(workspace_)); });
        break;
      case ID_EXPORT_WORKBOOK:
        RunConversion([&] { ExportCommand(workspace_, {CsvEncoding::kGbk, Format::kWorkbook}); });
        break;
      case ID_IMPORT_WORKBOOK:
        RunConversion([&] {
          ImportCommand(workspace_, {Format::kWorkbook},
                        CheckSummaryPreface(workspace_, Format::kWorkbook));
        });
        break;
      case ID_MERGE:
        // The merge's question shows its summary and offers to delete the tags the file lacks.
        RunConversion([&] { ImportCommand(workspace_, {.format = Format::kCsv, .merge = true}); });
        break;
      case ID_MERGE_WORKBOOK:
        RunConversion(
            [&] { ImportCommand(workspace_, {.format = Format::kWorkbook, .merge = true}); });
        break;
      case ID_CHECK:
        RunCheck(Format::kCsv);
        break;
      case ID_CHECK_WORKBOOK:
        RunCheck(Format::kWorkbook);
        break;
      case ID_RESTORE:
        RestoreFromDialog();
        break;
      case ID_APP_ABOUT:
        RunAboutBox(hwnd_);
        break;
      case ID_APP_EXIT:
        ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        break;
      default:
        // The blank entry and the accelerators of the empty document reach nothing.
        break;
    }
  } catch (const std::exception&) {
    ui_.CloseProgress();
    ui_.ShowFileError(FileError(FileCause::kGeneric, workspace_.project_directory));
  }
}

void MainWindow::RunConversion(const std::function<void()>& conversion) {
  converting_ = true;
  conversion_done_ = false;
  EnableCommands(hwnd_, false);
  struct Done {
    MainWindow& window;
    ~Done() {
      window.converting_ = false;
      EnableCommands(window.hwnd_, true);
      if (window.close_when_done_) ::PostMessageW(window.hwnd_, WM_CLOSE, 0, 0);
    }
  } done{*this};
  const HWND window = hwnd_;
  std::thread worker([&] {
    // No exception may end the thread: one that is not a file error (the commands report those
    // themselves) ends the command like a generic file error.
    try {
      conversion();
    } catch (const std::exception&) {
      ui_.CloseProgress();
      ui_.ShowFileError(FileError(FileCause::kGeneric, workspace_.project_directory));
    }
    ::PostMessageW(window, kConversionDoneMessage, 0, 0);
  });
  // The program's message loop, until the conversion has finished. A quit message stops the
  // conversion and is passed on to the program's own loop afterwards.
  std::optional<int> quit;
  while (!conversion_done_) {
    MSG message;
    if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
      quit = static_cast<int>(message.wParam);
      progress_.RequestCancel();
      continue;
    }
    if (TranslateProgramMessage(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  worker.join();
  if (quit) ::PostQuitMessage(*quit);
}

void MainWindow::OnCloseDuringConversion() {
  if (close_when_done_) return;
  // The conversion waits for the answer before its next row, and before it puts a file in place.
  progress_.Hold(true);
  progress_.Flush();
  const bool stop = MsgBox(hwnd_, texts::kCloseDuringConversion, texts::kWarningCaption,
                           MB_ICONQUESTION | MB_YESNO) == IDYES;
  if (stop) {
    close_when_done_ = true;
    progress_.RequestCancel();
  }
  progress_.Hold(false);
}

void MainWindow::RunCheck(Format format) {
  CheckResult result;
  if (CheckCommand(workspace_, result, format) != Outcome::kDone) return;
  const std::string report_path =
      JoinPath(workspace_.fs.path_style(), workspace_.project_directory, texts::kCheckReportFile);
  RunReportDialog(hwnd_,
                  format == Format::kWorkbook ? texts::kCheckWorkbookCaption : texts::kCheckCaption,
                  CheckReport(result), workspace_.fs, report_path);
}

void MainWindow::RestoreFromDialog() {
  // The generations are read whole (every packed one unpacked and checked) beside the window, as a
  // conversion is.
  std::vector<GenerationInfo> generations;
  Outcome listed = Outcome::kFailed;
  RunConversion([&] {
    listed = RunCommand(ui_, [&] {
      if (!CheckConversionDirectory(workspace_, kBackupFileName)) return Outcome::kFailed;
      generations = ListGenerations(workspace_);
      return Outcome::kDone;
    });
  });
  // Closing the window meanwhile ends the program instead.
  if (listed != Outcome::kDone || close_when_done_) return;
  if (generations.empty()) {
    // The restore itself says that there is no backup.
    RunConversion([&] { RestoreCommand(workspace_); });
    return;
  }
  const std::optional<int> chosen = RunRestoreDialog(hwnd_, generations);
  if (!chosen) return;
  // The restore of the console, its question with the check's summary of the generation.
  RunConversion([&] { RestoreCommand(workspace_, *chosen, RestoreSummaryPreface(workspace_)); });
}

void MainWindow::SetDirectoryCommand() {
  std::optional<std::string> accepted = RunProjectDirDialog(
      hwnd_, workspace_.fs, workspace_.startup_directory, workspace_.project_directory);
  // A cancelled dialog returns nullopt and the workspace keeps its directory; an accepted one
  // applies from the next command on.
  if (accepted) workspace_.project_directory = std::move(*accepted);
}

}  // namespace tavorin::win32
