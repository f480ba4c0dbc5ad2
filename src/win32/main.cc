// Tavorin.exe: the Windows program. One instance at a time: a second start brings the running
// instance's active window (its open dialog, or the main window) to the front and ends.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string_view>

#include "base/file_services.h"
#include "win32/main_window.h"
#include "win32/texts.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

// Brings forward the window that is really active in the running instance: its last active
// pop-up (the directory dialog, a message box, the progress window) or, without one, the main
// window. The main window itself is not brought forward first: above its own modal dialog, and
// disabled by it, it would ignore every click.
bool ActivateRunningInstance() {
  const HWND running = ::FindWindowW(texts::kWindowClass.data(), nullptr);
  if (running == nullptr) return false;
  if (::IsIconic(running)) ::ShowWindow(running, SW_SHOWMAXIMIZED);
  const HWND popup = ::GetLastActivePopup(running);
  ::SetForegroundWindow(popup != nullptr && ::IsWindowVisible(popup) ? popup : running);
  return true;
}

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? static_cast<wchar_t>(a[i] + 32) : a[i];
    const wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? static_cast<wchar_t>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// /Embedding or /Automation (also with '-'): the program was started as an automation server,
// which it offers no object for; it opens no window.
bool StartedForAutomation() {
  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (args == nullptr) return false;
  bool automation = false;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view arg = args[i];
    if (arg.size() < 2 || (arg[0] != L'/' && arg[0] != L'-')) continue;
    const std::wstring_view name = arg.substr(1);
    if (EqualsIgnoringAsciiCase(name, L"embedding") ||
        EqualsIgnoringAsciiCase(name, L"automation")) {
      automation = true;
    }
  }
  ::LocalFree(args);
  return automation;
}

int Run() {
  if (ActivateRunningInstance()) return 0;
  if (StartedForAutomation()) return 0;

  // The shell's folder picker needs COM on this thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int exit_code = 0;
  {
    std::unique_ptr<MainWindow> window;
    try {
      window = std::make_unique<MainWindow>(PlatformFileSystem());
    } catch (const FileError&) {
      window.reset();
    }
    if (window == nullptr || !window->Create()) {
      MsgBox(nullptr, texts::kNoDocument, texts::kAppName, MB_ICONEXCLAMATION | MB_OK);
      exit_code = 1;
    } else {
      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window->TranslateProgramMessage(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      exit_code = static_cast<int>(message.wParam);
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return exit_code;
}

}  // namespace
}  // namespace tavorin::win32

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tavorin::win32::Run(); }
