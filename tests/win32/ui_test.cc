// The windows of Tavorin.exe built in this process: the menu bar of the main window, the
// layouts in dialog units, the progress window's life and the message boxes' captions, icons and
// buttons. Needs a display (run-e2e.sh runs it under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"
#include "win32/dialogs.h"
#include "win32/main_window.h"
#include "win32/progress_window.h"
#include "win32/report_dialog.h"
#include "win32/resource.h"
#include "win32/window_ui.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

// A control with no text and one that does not exist both give an empty string, because the buffer
// starts zeroed. Longer texts are cut to 511 characters and the closing zero.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t buffer[512] = {};
  ::GetDlgItemTextW(dialog, id, buffer, static_cast<int>(std::size(buffer)));
  return buffer;
}

// Messages that a destroyed window left for this thread, WM_QUIT among them.
void DrainMessages() {
  // PeekMessageW returns nonzero for WM_QUIT too, where GetMessageW would return zero, so the loop
  // removes it and goes on until the queue is empty. A quit left behind would end the modal loop
  // of a later dialog.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

// One menu item copied into plain values, with its submenu as a nested list, so that a whole menu
// compares with == after its window is gone.
struct MenuEntry {
  std::wstring text;
  UINT id;
  bool separator;
  std::vector<MenuEntry> popup;
};

// Walks the items by position and calls itself for each submenu, so the result is a tree in menu
// order.
std::vector<MenuEntry> ReadMenu(HMENU menu) {
  std::vector<MenuEntry> entries;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    // Filled anew for each item: the call reads cch as the buffer's size and overwrites it with
    // the text's length, so a reused value would cut the next text.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    EXPECT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
    MenuEntry entry{text, info.wID, (info.fType & MFT_SEPARATOR) != 0, {}};
    if (info.hSubMenu != nullptr) {
      // An item that opens a submenu sends no command. Its number is replaced by 0 so that the
      // expected table does not depend on what the system reports there.
      entry.id = 0;
      entry.popup = ReadMenu(info.hSubMenu);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Comparing the popup vectors comes back to this operator for each nested entry, so a difference
// at any depth makes the whole menus unequal.
bool operator==(const MenuEntry& a, const MenuEntry& b) {
  return a.text == b.text && a.id == b.id && a.separator == b.separator && a.popup == b.popup;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of entries
// fails. Of a popup it prints only that there is one, not its entries.
void PrintTo(const MenuEntry& entry, std::ostream* out) {
  *out << "{" << win32::WideToUtf8(entry.text) << ", " << entry.id
       << (entry.separator ? ", separator" : "") << (entry.popup.empty() ? "" : ", popup") << "}";
}

// Gives the test an empty current directory under a random name, so that relative paths used by
// the tested code stay out of the directory the tests were started in. The current directory
// belongs to the whole process, so two of these may only be nested, not interleaved.
class TempCurrentDirectory {
 public:
  TempCurrentDirectory() : before_(std::filesystem::current_path()) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / (L"tavorin-ui-" + std::to_wstring(random()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~TempCurrentDirectory() {
    // The old directory comes back first, because Windows does not remove a directory that is a
    // process's current one. The error_code overloads keep a failure from throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path before_;
  std::filesystem::path path_;
};

// A message box's lines are broken where the box would otherwise break them anywhere: at the
// last punctuation mark or space before the width, never inside a number and its label.
TEST(MessageBoxTextTest, LinesBreakAfterPunctuationSoNumbersKeepTheirLabels) {
  const auto width = [](std::wstring_view run) { return static_cast<int>(run.size()); };
  const struct {
    const wchar_t* text;
    int max;
    const wchar_t* broken;
  } cases[] = {
      {L"TAGNAME.CSV：13个变量（新增1，删除0，修改5,949，不变12）；未发现问题。", 30,
       L"TAGNAME.CSV：13个变量（新增1，删除0，\n修改5,949，不变12）；未发现问题。"},
      {L"短的一行。\n第二行，也短。", 30, L"短的一行。\n第二行，也短。"},
      {L"对 Z:\\a\\b 的存取被拒绝。", 8, L"对 Z:\\a\\b 的存取被拒绝。"},
      {L"没有可断之处的很长很长的一行", 5, L"没有可断之处的很长很长的一行"},
      {L"一，二，三，四，五，六", 4, L"一，二，\n三，四，\n五，六"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::BreakLinesForBox(c.text, c.max, width), c.broken) << c.max;
  }
}

TEST(MainWindowTest, ClassAndMenuBarHoldTheirValuesAndCommandNumbers) {
  TempCurrentDirectory home;
  std::vector<MenuEntry> menu;
  {
    MainWindow window(PlatformFileSystem());
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(::IsZoomed(window.hwnd()));
    // What another process cannot read of the class under wine.
    EXPECT_EQ(::GetClassLongPtrW(window.hwnd(), GCLP_HBRBACKGROUND), 1u);
    EXPECT_NE(::GetClassLongPtrW(window.hwnd(), GCLP_HICON), 0u);
    EXPECT_EQ(::GetClassLongPtrW(window.hwnd(), GCL_CBWNDEXTRA), 0u);
    menu = ReadMenu(::GetMenu(window.hwnd()));
  }
  DrainMessages();
  const std::vector<MenuEntry> expected = {
      {L"设置应用程序目录[&S]", 32774, false, {}},
      {L"", 1, false, {}},
      {L"选项[&O]",
       0,
       false,
       {{L"变量数据库(.DB) --> EXCEL(.CSV)", 32775, false, {}},
        {L"", 0, true, {}},
        {L"EXCEL(.CSV) --> 变量数据库(.DB)", 32771, false, {}},
        {L"", 0, true, {}},
        {L"变量数据库(.DB) --> EXCEL工作簿(.XLSX)", 32776, false, {}},
        {L"", 0, true, {}},
        {L"EXCEL工作簿(.XLSX) --> 变量数据库(.DB)", 32777, false, {}},
        {L"", 0, true, {}},
        {L"合并导入EXCEL文件(.CSV)...", 32780, false, {}},
        {L"合并导入EXCEL工作簿(.XLSX)...", 32781, false, {}},
        {L"", 0, true, {}},
        {L"检查EXCEL文件(.CSV)...", 32778, false, {}},
        {L"检查EXCEL工作簿(.XLSX)...", 32779, false, {}},
        {L"", 0, true, {}},
        {L"恢复变量数据库...", 32782, false, {}}}},
      {L"", 0, true, {}},
      {L"关于[A]", 0, false, {{L"关于 Tavorin ...", 57664, false, {}}}},
      {L"退出(&X)", 57665, false, {}},
  };
  EXPECT_EQ(menu, expected);
}

// Returns FALSE for everything but WM_INITDIALOG, which leaves the work to the dialog manager. The
// test thus measures the bare resource, with no code of the program moving controls.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

struct Placed {
  int id;      // 0: the dialog's client area
  RECT units;  // left, top, width and height in dialog units
};

// Every control sits where the resource puts it, in the dialog units of the dialog's font.
TEST(LayoutTest, WindowsAreLaidOutInDialogUnits) {
  struct Layout {
    int dialog;
    std::vector<Placed> controls;
  };
  // Positions count from the client area's corner. In the about box OK starts at 178 and is 32
  // wide, so it ends at 210 and leaves 7 units to the edge at 217.
  const Layout layouts[] = {
      {IDD_ABOUTBOX, {{0, {0, 0, 217, 55}}, {IDOK, {178, 7, 32, 14}}}},
      {IDD_PROJECT_DIR,
       {{0, {0, 0, 201, 57}},
        {IDC_DIRECTORY_GROUP, {4, 4, 194, 33}},
        {IDC_DIRECTORY, {9, 17, 183, 12}},
        {IDC_BROWSE, {39, 40, 50, 14}},
        {IDOK, {93, 40, 50, 14}},
        {IDCANCEL, {147, 40, 50, 14}}}},
      {IDD_PROGRESS,
       {{0, {0, 0, 245, 114}},
        {IDC_PROGRESS_LINE1, {10, 10, 225, 15}},
        {IDC_PROGRESS_LINE2, {10, 36, 225, 12}},
        {IDC_PROGRESS_LINE3, {10, 53, 225, 12}},
        {IDC_PROGRESS_LINE4, {10, 71, 225, 12}},
        {IDCANCEL, {97, 94, 50, 14}}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.dialog);
    // This call returns as soon as the dialog exists, without a modal loop, so the dialog can be
    // measured without anyone answering it.
    UniqueWindow dialog(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(layout.dialog),
                                             nullptr, PlainDialogProc, 0));
    ASSERT_TRUE(dialog);
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog.get(), WM_GETFONT, 0, 0)),
                 sizeof font, &font);
    // DS_SHELLFONT: the shell's dialog font, whatever Windows makes of its name.
    EXPECT_EQ(::GetWindowLongW(dialog.get(), GWL_STYLE) & DS_SHELLFONT, DS_SHELLFONT);
    // Only the first 12 characters are compared, the length of "MS Shell Dlg", so "MS Shell Dlg 2"
    // passes as well.
    EXPECT_EQ(std::wstring(font.lfFaceName).substr(0, 12), L"MS Shell Dlg");
    for (const Placed& placed : layout.controls) {
      SCOPED_TRACE(placed.id);
      // The dialog manager maps the position and the size each by itself, as here.
      RECT want = placed.units;  // left, top, width, height
      ::MapDialogRect(dialog.get(), &want);
      RECT got{};
      if (placed.id == 0) {
        ::GetClientRect(dialog.get(), &got);
      } else {
        // A control's rectangle comes in screen coordinates. Its two corners are mapped as two
        // points into the dialog's client area, from which the resource counts.
        const HWND control = ::GetDlgItem(dialog.get(), placed.id);
        ASSERT_NE(control, nullptr);
        ::GetWindowRect(control, &got);
        ::MapWindowPoints(nullptr, dialog.get(), reinterpret_cast<POINT*>(&got), 2);
      }
      EXPECT_EQ(got.left, want.left);
      EXPECT_EQ(got.top, want.top);
      // The size is compared instead of the right edge because rounding can separate the two. At 7
      // pixels to 4 units, left 10 becomes 18 and width 225 becomes 394, together 412, while an
      // edge at unit 235 would map to 411.
      EXPECT_EQ(got.right - got.left, want.right);
      EXPECT_EQ(got.bottom - got.top, want.bottom);
    }
  }
  DrainMessages();
}

TEST(ProgressWindowTest, CreatedCentredUpdatedInPlaceAndClosed) {
  // With an interval of zero each Show paints, so the texts can be read back straight after it.
  ProgressWindow progress(nullptr, std::chrono::milliseconds(0));
  progress.Show(
      {"变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk, "", "正在转换变量“温度” ..."_gbk, ""});
  // Kept to show later that the second Show reuses this window and that Close destroys it.
  const HWND first = progress.hwnd();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(::IsWindowVisible(first));
  EXPECT_EQ(::GetWindowTextLengthW(first), 0);  // no caption
  EXPECT_EQ(ItemText(first, IDC_PROGRESS_LINE1), L"变量数据库(.DB) --> Microsoft EXCEL(.CSV)");
  EXPECT_EQ(ItemText(first, IDC_PROGRESS_LINE2), L"");
  EXPECT_EQ(ItemText(first, IDC_PROGRESS_LINE3), L"正在转换变量“温度” ...");
  EXPECT_EQ(ItemText(first, IDC_PROGRESS_LINE4), L"");
  for (const int id :
       {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_LINE3, IDC_PROGRESS_LINE4}) {
    const LONG style = ::GetWindowLongW(::GetDlgItem(first, id), GWL_STYLE);
    // The static's type is a number in the low bits, not a set of flags, so it is masked and
    // compared whole; SS_CENTERIMAGE is a flag of its own and can be tested alone.
    EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER) << id;
    EXPECT_TRUE(style & SS_CENTERIMAGE) << id;
  }
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT window{};
  ::GetWindowRect(first, &window);
  // The two pixels of tolerance allow for halves lost in rounding, here and where the window is
  // placed. The work area leaves out the taskbar, so its centre can differ from the screen's.
  EXPECT_NEAR((window.left + window.right) / 2, (area.left + area.right) / 2, 2);
  EXPECT_NEAR((window.top + window.bottom) / 2, (area.top + area.bottom) / 2, 2);

  progress.Show(
      {"变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk, "", "正在转换变量“压力” ..."_gbk, ""});
  EXPECT_EQ(progress.hwnd(), first);
  EXPECT_EQ(ItemText(first, IDC_PROGRESS_LINE3), L"正在转换变量“压力” ...");

  // Cancel (and Escape, which the dialog manager turns into it) asks the conversion to stop; the
  // button is then disabled, and the request lasts until the window closes.
  const HWND cancel = ::GetDlgItem(first, IDCANCEL);
  EXPECT_EQ(ItemText(first, IDCANCEL), L"取消");
  EXPECT_TRUE(::IsWindowEnabled(cancel));
  EXPECT_FALSE(progress.cancel_requested());
  ::SendMessageW(first, WM_COMMAND, IDCANCEL, 0);
  // SendMessageW returns only after the window has handled the command, so the effect can be
  // checked at once.
  EXPECT_TRUE(progress.cancel_requested());
  EXPECT_FALSE(::IsWindowEnabled(cancel));
  EXPECT_TRUE(::IsWindowVisible(first));

  progress.Close();
  EXPECT_FALSE(progress.cancel_requested());
  EXPECT_EQ(progress.hwnd(), nullptr);
  EXPECT_FALSE(::IsWindow(first));
  progress.Show({"a", "", "", ""});
  // Checked only for not being null: Windows may hand out a destroyed window's handle value again,
  // so comparing it with the first would prove nothing.
  EXPECT_NE(progress.hwnd(), nullptr);
  EXPECT_EQ(ItemText(progress.hwnd(), IDC_PROGRESS_LINE3), L"");
  progress.Close();
  DrainMessages();
}

TEST(ProgressWindowTest, UpdatesSoonerThanTheIntervalWaitForTheNextPainting) {
  // An hour is longer than the test can run, so no second painting falls due by itself. The first
  // Show still paints because it opens the window; the second text is held until Flush.
  ProgressWindow progress(nullptr, std::chrono::hours(1));
  progress.Show({"", "", "first", ""});
  progress.Show({"", "", "second", ""});
  EXPECT_EQ(ItemText(progress.hwnd(), IDC_PROGRESS_LINE3), L"first");
  progress.Flush();
  EXPECT_EQ(ItemText(progress.hwnd(), IDC_PROGRESS_LINE3), L"second");
  progress.Close();
  DrainMessages();
}

// A window class of the test with its own procedure, and one window of it (a message-only one
// under HWND_MESSAGE); the class is unregistered at the end.
class TestWindow {
 public:
  TestWindow(const wchar_t* class_name, WNDPROC proc, HWND parent) : class_name_(class_name) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = proc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    if (::RegisterClassW(&window_class) == 0) return;
    window_.reset(::CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, parent, nullptr,
                                    window_class.hInstance, nullptr));
  }
  ~TestWindow() {
    window_.reset();
    ::UnregisterClassW(class_name_, ::GetModuleHandleW(nullptr));
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND get() const { return window_.get(); }
  void reset() { window_.reset(); }

 private:
  const wchar_t* class_name_;
  UniqueWindow window_;
};

// A watcher of this thread: notes the fourth line at every reading.
std::vector<std::wstring> watched_counters;
LRESULT CALLBACK WatcherProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == ::RegisterWindowMessageW(ProgressWindow::kReadingMessageName)) {
    watched_counters.push_back(ItemText(reinterpret_cast<HWND>(lparam), IDC_PROGRESS_LINE4));
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(ProgressWindowTest, AWatcherReadsTheWindowAtFixedPointsWhateverTheTime) {
  TestWindow watcher(L"Tavorin test watcher", WatcherProc, HWND_MESSAGE);
  ASSERT_NE(watcher.get(), nullptr);

  // The window names its watcher by its handle in decimal, and nothing else.
  const std::wstring handle = std::to_wstring(reinterpret_cast<std::uintptr_t>(watcher.get()));
  for (const auto& [value, found] :
       {std::pair{handle, watcher.get()}, std::pair{handle + L"x", HWND{}},
        std::pair{std::wstring(L"0"), HWND{}}, std::pair{std::wstring(40, L'9'), HWND{}}}) {
    ::SetEnvironmentVariableW(ProgressWindow::kWatcherVariable, value.c_str());
    EXPECT_EQ(ProgressWindow::WatcherFromEnvironment(), found) << WideToUtf8(value);
  }
  ::SetEnvironmentVariableW(ProgressWindow::kWatcherVariable, nullptr);
  EXPECT_EQ(ProgressWindow::WatcherFromEnvironment(), nullptr);

  // An interval that no update reaches: only the fixed points are put on screen, each read once.
  watched_counters.clear();
  ProgressWindow progress(nullptr, std::chrono::hours(1));
  progress.set_watcher(watcher.get());
  constexpr long long kEvery = ProgressWindow::kReadingInterval;
  for (long long i = 0; i <= 2 * kEvery + 5; ++i) progress.Show({"", "", "", std::to_string(i)});
  EXPECT_EQ(watched_counters, (std::vector<std::wstring>{L"0", std::to_wstring(kEvery),
                                                         std::to_wstring(2 * kEvery)}));
  // A watcher that has gone is read no more; the conversion goes on without it.
  progress.Close();
  watcher.reset();
  progress.Show({"", "", "", "a"});
  EXPECT_EQ(watched_counters.size(), 3u);
  progress.Close();
  DrainMessages();
}

// An owner that takes calls from other threads, as the main window does.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandleRunOnThread(message, lparam)) return 0;
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// A conversion on a thread of its own: the window, its texts, Cancel and Close all belong to the
// owner's thread, which goes on handling its messages; Hold keeps the conversion waiting.
TEST(ProgressWindowTest, ShownOnTheOwnersThreadForAConversionOnAnother) {
  TestWindow owner(L"Tavorin test owner", OwnerProc, nullptr);
  ASSERT_NE(owner.get(), nullptr);
  ProgressWindow progress(owner.get(), std::chrono::milliseconds(0));
  const auto pump_until = [](const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
      ::Sleep(1);
    }
    return done();
  };
  std::atomic<int> step = 0;
  std::atomic<bool> saw_cancel = false;
  std::thread conversion([&] {
    progress.Show({"", "", "first", ""});
    step = 1;
    // Cancel pressed on the owner's thread reaches this one.
    while (!progress.cancel_requested()) ::Sleep(1);
    saw_cancel = true;
    progress.WaitWhileHeld();
    step = 2;
    progress.Show({"", "", "second", ""});
    progress.Close();
    step = 3;
  });
  ASSERT_TRUE(pump_until([&] { return step >= 1; }));
  const HWND window = progress.hwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
  EXPECT_EQ(ItemText(window, IDC_PROGRESS_LINE3), L"first");
  progress.Hold(true);
  ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(pump_until([&] { return saw_cancel.load(); }));
  // Held: the conversion waits, while this thread goes on.
  EXPECT_FALSE(pump_until([&] { return step != 1; }, std::chrono::milliseconds(200)));
  progress.Hold(false);
  EXPECT_TRUE(pump_until([&] { return step == 3; }));
  conversion.join();
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(progress.hwnd(), nullptr);
  DrainMessages();
}

// Runs `inspect` on the next dialog that this thread activates, then closes it with Cancel.
class DialogInspector {
 public:
  // The dialogs under test block their caller in a modal loop, so the test reaches them through a
  // hook on its own thread. The function is stored before the hook is set, so that Watch finds it
  // from the first call.
  explicit DialogInspector(std::function<void(HWND)> inspect) {
    inspect_ = std::move(inspect);
    hook_ = ::SetWindowsHookExW(WH_CBT, Watch, nullptr, ::GetCurrentThreadId());
  }
  ~DialogInspector() {
    ::UnhookWindowsHookEx(hook_);
    inspect_ = nullptr;
  }
  DialogInspector(const DialogInspector&) = delete;
  DialogInspector& operator=(const DialogInspector&) = delete;

 private:
  static LRESULT CALLBACK Watch(int code, WPARAM wparam, LPARAM lparam) {
    // The hook is called when a window is about to be activated, with its handle in wparam. An
    // empty function means that this inspector has already had its dialog.
    if (code == HCBT_ACTIVATE && inspect_) {
      const auto dialog = reinterpret_cast<HWND>(wparam);
      wchar_t name[64] = {};
      ::GetClassNameW(dialog, name, static_cast<int>(std::size(name)));
      // The system's window class for dialogs, which message boxes share.
      if (std::wstring(name) == L"#32770") {
        // Taken out before it is called, so that another activation during the inspection cannot
        // run it again. It is then cleared explicitly, as a moved-from std::function has no
        // specified content. One inspector therefore serves one dialog.
        auto inspect = std::move(inspect_);
        inspect_ = nullptr;
        // Once the dialog has finished its start, as a person would see it.
        ::PostMessageW(dialog, WM_NULL, 0, 0);
        // Runs inside the hook, before Cancel is posted. Posting leaves the closing to the
        // dialog's own message loop, after this activation is over.
        inspect(dialog);
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return ::CallNextHookEx(hook_, code, wparam, lparam);
  }

  // Static because a hook procedure receives no pointer to an object. Only one inspector may exist
  // at a time.
  static inline std::function<void(HWND)> inspect_;
  static inline HHOOK hook_ = nullptr;
};

// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
RECT ClientRectIn(HWND control) {
  RECT rect{};
  ::GetClientRect(control, &rect);
  return rect;
}

// Every text of the dialog's statics, buttons and group boxes fits its control with the
// control's font: nothing is cut or wrapped away.
void ExpectTextsFit(HWND dialog) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
    wchar_t text[512] = {};
    ::GetWindowTextW(child, text, static_cast<int>(std::size(text)));
    const std::wstring_view class_name = name;
    // Edits are left out because their text can scroll and need not fit.
    if (text[0] == L'\0' || _wcsicmp(name, L"Edit") == 0) continue;
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    const bool button = _wcsicmp(name, L"Button") == 0;
    // Group boxes are of class Button too and differ only in the type bits of the style.
    const bool group = button && (style & BS_TYPEMASK) == BS_GROUPBOX;
    // The class decides first, since the same style bit has another meaning on a button.
    const bool single_line = button || (style & SS_CENTERIMAGE) != 0;
    const HDC dc = ::GetDC(child);
    // A fresh device context holds the system font. Without the control's own font selected, the
    // text would be measured in the wrong size.
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)));
    const RECT client = ClientRectIn(child);
    // A button's frame and focus rectangle take a few pixels on each side; a group box's text
    // sits between the frame's corners.
    const int inset = group ? ::GetSystemMetrics(SM_CXEDGE) * 4 : button ? 4 : 0;
    // DT_CALCRECT draws nothing and overwrites this rectangle with the space the text needs.
    // Wrapped text grows downwards, and its right edge passes the limit only when a single word is
    // too wide. A button 100 pixels wide allows 96, so a text of 98 fails.
    RECT need{0, 0, client.right - inset, 0};
    UINT format = DT_CALCRECT | (single_line ? DT_SINGLELINE : DT_WORDBREAK);
    // In a button's text "&S" shows as an underlined S, so the ampersand must take no width. In
    // statics it is measured as a character.
    if (!button) format |= DT_NOPREFIX;
    ::DrawTextW(dc, text, -1, &need, format);
    ::SelectObject(dc, old);
    ::ReleaseDC(child, dc);
    EXPECT_LE(need.right, client.right - inset)
        << win32::WideToUtf8(text) << " in " << win32::WideToUtf8(std::wstring(class_name));
    EXPECT_LE(need.bottom, client.bottom) << win32::WideToUtf8(text);
  }
}

// The dialogs with their longest texts, at the scaling of this display (run-e2e.sh runs this at
// 100 % and at 150 %).
TEST(DialogFitTest, TextsFitTheirControls) {
  TempCurrentDirectory home;
  UniqueWindow owner(::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                       0, 400, 300, nullptr, nullptr, nullptr, nullptr));
  int inspected = 0;
  const auto inspect = [&](HWND dialog) {
    ++inspected;
    SCOPED_TRACE(::GetDlgCtrlID(dialog));
    ExpectTextsFit(dialog);
  };
  {
    // The About box's icon: 32 pixels at 100 %, 48 at 150 %, drawn at that size.
    DialogInspector inspector([&](HWND dialog) {
      inspect(dialog);
      const HDC dc = ::GetDC(dialog);
      const int size = 32 * ::GetDeviceCaps(dc, LOGPIXELSX) / 96;
      ::ReleaseDC(dialog, dc);
      const HWND control = ::GetDlgItem(dialog, IDC_ABOUT_ICON);
      RECT client{};
      ::GetClientRect(control, &client);
      EXPECT_EQ(client.right, size);
      EXPECT_EQ(client.bottom, size);
      ICONINFO info{};
      BITMAP bitmap{};
      ASSERT_TRUE(::GetIconInfo(reinterpret_cast<HICON>(::SendMessageW(control, STM_GETICON, 0, 0)),
                                &info));
      ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
    });
    RunAboutBox(owner.get());
  }
  {
    DialogInspector inspector(inspect);
    RunProjectDirDialog(owner.get(), PlatformFileSystem(), "C:\\"_gbk, "C:\\新工程"_gbk);
  }
  {
    DialogInspector inspector(inspect);
    RunReportDialog(owner.get(), "警告"_gbk, "第1行的变量类型“”无法识别。"_gbk,
                    PlatformFileSystem());
  }
  EXPECT_EQ(inspected, 3);

  ProgressWindow progress(owner.get(), std::chrono::milliseconds(0));
  progress.Show({"变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk, "",
                 "正在转换变量“十六个汉字长的变量名称再加四个字” ..."_gbk,
                 "已转换 65,434 / 65,434 个变量"_gbk});
  ExpectTextsFit(progress.hwnd());
  progress.Close();
  DrainMessages();
}

// Where the folder picker opens: the directory in the edit, or its nearest existing parent.
TEST(FolderPickerTest, StartsAtTheNearestExistingDirectory) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring existing = temp;
  while (existing.size() > 3 && existing.back() == L'\\') existing.pop_back();
  // GetTempPathW does not check that the directory exists, and the expected results below hold
  // only if it does.
  ASSERT_NE(::GetFileAttributesW(existing.c_str()), INVALID_FILE_ATTRIBUTES);
  const struct {
    std::wstring path;
    std::wstring start;
  } cases[] = {
      {existing, existing},
      {existing + L"\\", existing},
      {existing + L"\\没有的工程\\更深", existing},
      {existing + L"/没有的工程/", existing},
      {L"C:\\", L"C:\\"},
      {L"C:\\没有的工程", L"C:\\"},
      {L"Q:\\没有的工程", L""},  // a drive that does not exist
      {L"没有的工程", L""},      // a relative name: no parent to fall back to
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestExistingDirectory(c.path), c.start) << WideToUtf8(c.path);
  }
}

// A report of 200 findings: all of them in the edit, which scrolls; the dialog inside the work
// area of its monitor, resizable, not resizable below its smallest size.
TEST(ReportDialogTest, ShowsEveryLineWithinTheWorkArea) {
  std::string text;
  for (int i = 1; i <= 200; ++i) {
    // The break goes between lines and not after the last, so the text has exactly 200 lines.
    if (!text.empty()) text += '\n';
    text += "第"_gbk.data() + std::to_string(i) + "行的“变量名称”超出字段长度，已截断。"_gbk.data();
  }
  bool seen_dialog = false;
  {
    DialogInspector inspector([&](HWND dialog) {
      seen_dialog = true;
      EXPECT_EQ(::GetWindowTextLengthW(dialog), 2);  // 警告
      const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
      EXPECT_TRUE(style & WS_THICKFRAME);
      const HWND edit = ::GetDlgItem(dialog, IDC_REPORT_TEXT);
      const LONG edit_style = ::GetWindowLongW(edit, GWL_STYLE);
      EXPECT_TRUE(edit_style & ES_MULTILINE);
      EXPECT_TRUE(edit_style & ES_READONLY);
      EXPECT_TRUE(edit_style & WS_VSCROLL);
      // At least 200, not exactly: the edit counts lines as displayed, so a wrapped one counts
      // more than once.
      EXPECT_EQ(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0) >= 200, true);
      EXPECT_EQ(ItemText(dialog, IDOK), L"确定");
      EXPECT_EQ(ItemText(dialog, IDC_REPORT_SAVE), L"保存(&S)...");
      MONITORINFO monitor{};
      // GetMonitorInfoW fails unless the size is set beforehand.
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
      RECT window{};
      ::GetWindowRect(dialog, &window);
      EXPECT_GE(window.left, monitor.rcWork.left);
      EXPECT_GE(window.top, monitor.rcWork.top);
      EXPECT_LE(window.right, monitor.rcWork.right);
      EXPECT_LE(window.bottom, monitor.rcWork.bottom);
      // The buttons stay inside the dialog, below the edit.
      RECT ok{};
      ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
      RECT edit_rect{};
      ::GetWindowRect(edit, &edit_rect);
      EXPECT_LE(ok.bottom, window.bottom);
      EXPECT_LE(edit_rect.bottom, ok.top);
      // Made smaller than its least size, it keeps that size.
      ::SetWindowPos(dialog, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
      RECT small{};
      ::GetWindowRect(dialog, &small);
      // The request was for 10 by 10 pixels, so anything above 100 shows that a lower limit was
      // applied; the exact limit is not tested.
      EXPECT_GT(small.right - small.left, 100);
      EXPECT_GT(small.bottom - small.top, 100);
    });
    RunReportDialog(nullptr, "警告"_gbk, text, PlatformFileSystem());
  }
  EXPECT_TRUE(seen_dialog);
  // A lone line feed gains a carriage return and an existing pair is not doubled. A multiline edit
  // breaks lines only at such pairs.
  EXPECT_EQ(WithCrLf("a\nb\r\nc"), "a\r\nb\r\nc");
  DrainMessages();
}

// What a message box showed, read when it opens; it is then answered with `answer`.
struct SeenBox {
  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
  HICON icon = nullptr;
  std::vector<int> buttons;
};

// These are globals because the hook procedure has no other way to reach the test's state. Buttons
// are appended, so `seen` must be emptied before each box whose buttons are checked.
SeenBox seen;
int answer = IDOK;
HHOOK hook = nullptr;

// Unlike DialogInspector it stays armed, recording and answering each dialog activated while the
// hook is set. The answer is posted, so the box closes from its own message loop.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wparam, LPARAM lparam) {
  wchar_t box_class[64] = {};
  // Only for this code is wparam known here to be a window handle.
  if (code == HCBT_ACTIVATE) {
    ::GetClassNameW(reinterpret_cast<HWND>(wparam), box_class,
                    static_cast<int>(std::size(box_class)));
  }
  if (code == HCBT_ACTIVATE && std::wstring(box_class) == L"#32770") {
    const auto box = reinterpret_cast<HWND>(wparam);
    wchar_t text[512] = {};
    ::GetWindowTextW(box, text, static_cast<int>(std::size(text)));
    seen.caption = text;
    seen.owner = ::GetWindow(box, GW_OWNER);
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[64] = {};
      ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
      const LONG style = ::GetWindowLongW(child, GWL_STYLE);
      if (_wcsicmp(name, L"Button") == 0) {
        // The buttons are recorded in the order of the child windows, and the tests compare that
        // order too.
        seen.buttons.push_back(::GetDlgCtrlID(child));
      } else if (_wcsicmp(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
      } else if (_wcsicmp(name, L"Static") == 0) {
        ::GetWindowTextW(child, text, static_cast<int>(std::size(text)));
        // Empty statics are passed over so that they cannot erase the message; of several with
        // text, the last would remain.
        if (text[0] != L'\0') seen.text = text;
      }
    }
    ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  }
  return ::CallNextHookEx(hook, code, wparam, lparam);
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = {};
    owner_.reset(::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   200, 100, nullptr, nullptr, nullptr, nullptr));
    hook = ::SetWindowsHookExW(WH_CBT, WatchBoxes, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
  }
  // The hook goes before the owner window, so destroying the owner no longer reaches WatchBoxes.
  void TearDown() override {
    ::UnhookWindowsHookEx(hook);
    owner_.reset();
    DrainMessages();
  }
  UniqueWindow owner_;
};

TEST_F(MessageBoxTest, EachKindHasItsCaptionIconAndButtons) {
  WindowUi ui(nullptr, nullptr);
  // Constructed without an owner and given one afterwards; the next test passes it to the
  // constructor, so both ways are covered.
  ui.set_owner(owner_.get());
  struct Case {
    std::function<void()> show;
    std::wstring caption;
    std::wstring text;
    LPCWSTR icon;
    std::vector<int> buttons;
  };
  const Case cases[] = {
      {[&] { ui.ShowError("请先选择应用程序目录!"_gbk); },
       L"错误信息",
       L"请先选择应用程序目录!",
       IDI_EXCLAMATION,
       {IDOK}},
      {[&] { ui.ShowWarning("已导入"_gbk); }, L"警告", L"已导入", IDI_EXCLAMATION, {IDOK}},
      {[&] { EXPECT_FALSE(ui.AskYesNo("是否继续?"_gbk)); },
       L"警告",
       L"是否继续?",
       IDI_QUESTION,
       {IDYES, IDNO}},
      {[&] {
         ui.ShowFileError(
             FileError(FileCause::kSharingViolation, "C:\\新工程\\TAGNAME.DB"_gbk.data()));
       },
       L"Tavorin",
       L"在存取 C:\\新工程\\TAGNAME.DB 时发生共享违例。",
       IDI_HAND,
       {IDOK}},
      {[&] { ui.ShowNotice("转换已取消，工程中的文件未作任何改动。"_gbk); },
       L"Tavorin",
       L"转换已取消，工程中的文件未作任何改动。",
       IDI_ASTERISK,
       {IDOK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::WideToUtf8(c.text));
    seen = {};
    // The answer must be a button that the box has. For the question it is IDNO, the last of two,
    // which is why that case expects AskYesNo to return false.
    answer = c.buttons.back();
    c.show();
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.owner, owner_.get());
    // System icons are shared, so loading one again gives the same handle and the handles can be
    // compared.
    EXPECT_EQ(seen.icon, ::LoadIconW(nullptr, c.icon));
    EXPECT_EQ(seen.buttons, c.buttons);
  }
  // The loop answered the question only with No; this covers Yes.
  answer = IDYES;
  EXPECT_TRUE(ui.AskYesNo("是否继续?"_gbk));
}

TEST_F(MessageBoxTest, AWarningOfManyLinesGoesToTheReportDialog) {
  WindowUi ui(owner_.get(), nullptr);
  answer = IDOK;
  // Five lines are the most tested for a message box; the sixth line below moves the text to the
  // report dialog. The buttons tell them apart, as only the report can be saved.
  ui.ShowWarning("1\n2\n3\n4\n5"_gbk);
  EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});  // a message box
  seen = {};
  ui.ShowWarning("1\n2\n3\n4\n5\n6"_gbk);
  EXPECT_EQ(seen.caption, L"警告");
  EXPECT_EQ(seen.owner, owner_.get());
  EXPECT_EQ(seen.buttons, (std::vector<int>{IDC_REPORT_SAVE, IDOK}));
}

}  // namespace
}  // namespace tavorin::win32
