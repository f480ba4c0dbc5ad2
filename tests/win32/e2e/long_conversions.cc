// The conversions of 60,000 tags, watched while they run.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/gbk.h"
#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {
namespace {

// Windows marks a window that has not answered its messages for 5 s as "not responding"; a
// window that answers within that is one that a person sees working.
constexpr UINT kNotResponding = 5000;  // ms

// The progress window of a process: a caption-less dialog with the fourth line's control.
HWND FindProgress(DWORD pid) {
  return FindDialogWhere(
      pid, [](HWND dialog) { return ::GetDlgItem(dialog, kProgressFourthLine) != nullptr; });
}

// The driver's side of the progress window's readings: a window of this thread that the program
// finds by the environment variable TAVORIN_PROGRESS_WATCHER. When its progress window opens and
// at every 10,000th update after that, the program puts the update on screen and waits until
// this window has read it, so that what is read there does not depend on how fast the machine
// is. The program handles the messages sent to it meanwhile.
class Watcher {
 public:
  Watcher() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Proc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"Tavorin e2e watcher";
    ::RegisterClassW(&window_class);
    hwnd_ = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, window_class.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Watcher() {
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Starts the program with this window as its watcher.
  bool Start(Program& program, const fs::path& directory) {
    if (hwnd_ == nullptr) return false;
    const std::wstring handle = std::to_wstring(reinterpret_cast<std::uintptr_t>(hwnd_));
    ::SetEnvironmentVariableW(kVariable, handle.c_str());
    const bool started = program.Start(directory);
    ::SetEnvironmentVariableW(kVariable, nullptr);
    return started;
  }

  // What a reading does while the program waits; nothing when empty.
  std::function<void(HWND progress)> on_reading;

 private:
  static constexpr wchar_t kVariable[] = L"TAVORIN_PROGRESS_WATCHER";

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    static const UINT reading = ::RegisterWindowMessageW(L"Tavorin progress reading");
    if (message != reading) return ::DefWindowProcW(hwnd, message, wparam, lparam);
    auto* self = reinterpret_cast<Watcher*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const auto progress = reinterpret_cast<HWND>(lparam);
    if (self != nullptr && self->on_reading && ::IsWindow(progress)) {
      const auto act = self->on_reading;  // it may be replaced while it runs
      act(progress);
    }
    return 0;
  }

  HWND hwnd_ = nullptr;
};

// What was seen of a conversion while it ran, watched as a person (and the window system) would:
// the fourth line read again and again, and WM_NULL sent to the main window and to the progress
// window, each answer awaited at most kNotResponding.
struct Watched {
  std::vector<std::wstring> counters;  // every distinct text of the fourth line, in order
  int readings = 0;                    // of them, those read while the program waited
  int all_readings = 0;                // every reading, with a counter or not
  int probes = 0;
  int unanswered = 0;
  bool second_refused = true;  // another conversion asked for meanwhile started nothing
};

// Watches the running command until it ends. At the first reading that shows a counter,
// `at_reading` runs and, with `ask_second`, another conversion is asked for, while the
// program waits.
Watched Watch(const Program& program, HWND main, const Call& call, Watcher& watcher,
              const std::function<void(HWND progress)>& at_reading = nullptr,
              bool ask_second = false) {
  Watched seen;
  // The fourth line as the window system holds it, which asks the program nothing; true when it
  // shows a counter.
  const auto read = [&](HWND progress) {
    wchar_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(progress, kProgressFourthLine), text,
                     static_cast<int>(std::size(text)));
    const std::wstring counter = text;
    if (!::IsWindow(progress) || counter.empty()) return false;
    if (seen.counters.empty() || seen.counters.back() != counter) seen.counters.push_back(counter);
    return true;
  };
  bool first = true;
  watcher.on_reading = [&](HWND progress) {
    ++seen.all_readings;
    if (!read(progress)) return;
    ++seen.readings;
    if (!first) return;
    first = false;
    if (at_reading) at_reading(progress);
    if (!ask_second) return;
    // Refused means answered at once, while the conversion waits, with no window of its own.
    const Call second = Menu(main, kImportCommand);
    WaitFor([&] { return *second; }, 5000);
    seen.second_refused = *second && !*call && TopLevelWindows(program.pid()).size() <= 2;
  };
  const ULONGLONG end = ::GetTickCount64() + 300000;
  while (!*call && ::GetTickCount64() < end) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    // A question is answered when the program next handles its messages, every 30 ms while it
    // converts; the main window and the progress window are asked in turn.
    const HWND progress = FindProgress(program.pid());
    const HWND asked = progress != nullptr && seen.probes % 2 == 1 ? progress : main;
    DWORD_PTR ignored = 0;
    ++seen.probes;
    if (!::SendMessageTimeoutW(asked, WM_NULL, 0, 0, SMTO_NORMAL, kNotResponding, &ignored) &&
        ::IsWindow(asked)) {  // a window closed meanwhile owes no answer
      ++seen.unanswered;
    }
    if (progress != nullptr) read(progress);
  }
  watcher.on_reading = nullptr;
  return seen;
}

// Runs `act` the moment the progress window of the running command appears, before the
// conversion can have come far; false when none appeared.
bool AtOnceOnProgress(const Program& program, const Call& call,
                      const std::function<void(HWND progress)>& act) {
  const ULONGLONG end = ::GetTickCount64() + kWait;
  while (!*call && ::GetTickCount64() < end) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    if (const HWND progress = FindProgress(program.pid()); progress != nullptr) {
      act(progress);
      return true;
    }
    ::Sleep(1);
  }
  return false;
}

// The number in a counter text: "已转换 12,345 / 60,000 个变量" gives 12345.
long long FirstNumber(const std::wstring& text) {
  long long value = -1;
  for (const wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      value = (value < 0 ? 0 : value * 10) + (c - L'0');
    } else if (c != L',' && value >= 0) {
      break;
    }
  }
  return value;
}

void CheckCounters(const Watched& seen, const std::wstring& what, const std::wstring& prefix,
                   const std::wstring& suffix) {
  bool formed = !seen.counters.empty();
  bool rising = true;
  for (std::size_t i = 0; i < seen.counters.size(); ++i) {
    const std::wstring& c = seen.counters[i];
    formed &= c.starts_with(prefix) && c.ends_with(suffix);
    if (i > 0) rising &= FirstNumber(c) > FirstNumber(seen.counters[i - 1]);
  }
  // Two counters at least were read while the program waited, however fast or slow it ran.
  Check(seen.readings >= 2 && formed && rising,
        what + L": the fourth line counts up (" + std::to_wstring(seen.counters.size()) +
            L" texts, " + std::to_wstring(seen.readings) + L" read while the program waited" +
            (seen.counters.empty() ? L"" : L", last \"" + seen.counters.back() + L"\"") + L")");
  Check(seen.unanswered == 0,
        what + L": every WM_NULL answered within 5 s, before Windows calls it not responding (" +
            std::to_wstring(seen.probes - seen.unanswered) + L" of " +
            std::to_wstring(seen.probes) + L")");
}

}  // namespace

// Conversions of 60,000 tags: the counter, a program that answers throughout, Cancel, and the
// main window closed meanwhile.
void LongConversions(const Paths& paths) {
  BeginScenario(L"long conversions");
  const fs::path home = Fresh(paths, L"long");
  const fs::path project = MakeProject(paths, L"工程 丙");
  const std::string many = ManyTags(paths, 60000);
  WriteAll(project / L"TAGNAME.CSV", many);
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  Program program(paths.exe);
  Watcher watcher;
  Check(watcher.Start(program, home), L"the program starts with the driver's watcher");
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  const auto answer_question = [&](int button) {
    const HWND box = WaitForDialog(program.pid(), kWarningCaption);
    if (box != nullptr) Press(box, button);
    return box != nullptr;
  };

  // The import, watched to its end.
  const Call import = Menu(main, kImportCommand);
  Check(answer_question(IDYES), L"import: the question, answered Yes");
  const auto screenshot = [&](HWND progress) {
    CheckEq(ControlText(progress, IDCANCEL), L"取消", L"the progress window's Cancel button");
    Shot(paths, L"progress-window");
  };
  const Watched imported = Watch(program, main, import, watcher, screenshot);
  CheckCounters(imported, L"import", L"已读取 ", L" 行");
  ExpectQuiet(program, import, main, L"import");
  Check(fs::file_size(project / L"TAGNAME.DB") == 12544 + 60000ull * 1024,
        L"import: TAGNAME.DB holds the 60,000 tags");

  // The export likewise; another conversion asked for meanwhile is refused.
  const Call exported = Menu(main, kExportCommand);
  const Watched exporting = Watch(program, main, exported, watcher, nullptr, true);
  CheckCounters(exporting, L"export", L"已转换 ", L" / 60,000 个变量");
  Check(exporting.second_refused, L"export: a second conversion is refused meanwhile");
  ExpectQuiet(program, exported, main, L"export");
  Check(ReadAll(project / L"TAGNAME.CSV") == many,
        L"export: TAGNAME.CSV holds the 60,000 tags, byte for byte as they were imported");

  // The window's thread in a loop of its own while the export runs, as a person puts it there
  // from the keyboard: a menu open (Alt+O opens 选项), the main window being moved (Alt+Space,
  // 移动). The export goes on meanwhile, reading after reading, and the command ends once the
  // loop has ended.
  const DWORD window_thread = ::GetWindowThreadProcessId(main, nullptr);
  const auto in_mode = [&](DWORD flag) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(window_thread, &info) && (info.flags & flag) != 0;
  };
  struct Loop {
    const wchar_t* what;
    WPARAM command;  // of WM_SYSCOMMAND
    LPARAM key;
    DWORD flag;  // of GetGUIThreadInfo while the loop runs
    UINT end;    // the message that ends it, posted to the main window
    WPARAM end_wparam;
    const wchar_t* shot;
  };
  for (const Loop& loop : {
           Loop{L"export with a menu open", SC_KEYMENU, 'o', GUI_INMENUMODE, WM_CANCELMODE, 0,
                L"conversion-menu-open"},
           Loop{L"export while the window is moved", SC_MOVE, 0, GUI_INMOVESIZE, WM_KEYDOWN,
                VK_RETURN, nullptr},
       }) {
    const std::wstring what = loop.what;
    fs::remove(project / L"TAGNAME.CSV");
    // A maximised window cannot be moved.
    if (loop.command == SC_MOVE) {
      ::ShowWindowAsync(main, SW_RESTORE);
      WaitFor([&] { return !::IsZoomed(main); }, 5000);
    }
    int readings = 0;
    std::vector<std::wstring> in_loop;  // the counters read while the loop ran
    watcher.on_reading = [&](HWND progress) {
      if (readings++ == 0) {
        ::PostMessageW(main, WM_SYSCOMMAND, loop.command, loop.key);
        return;
      }
      if (!in_mode(loop.flag)) return;
      in_loop.push_back(ControlText(progress, kProgressFourthLine));
      if (in_loop.size() == 2 && loop.shot != nullptr) Shot(paths, loop.shot);
    };
    const Call call = Menu(main, kExportCommand);
    WaitFor([&] { return *call || in_loop.size() >= 3; }, 120000);
    if (in_mode(loop.flag)) ::PostMessageW(main, loop.end, loop.end_wparam, 0);
    Check(WaitFor([&] { return !in_mode(loop.flag); }), what + L": the loop ends");
    ExpectQuiet(program, call, main, what);
    watcher.on_reading = nullptr;
    if (loop.command == SC_MOVE) ::ShowWindowAsync(main, SW_MAXIMIZE);
    std::wstring read;
    for (const std::wstring& counter : in_loop) read += L" \"" + counter + L"\"";
    Check(in_loop.size() >= 3 && FirstNumber(in_loop.back()) > FirstNumber(in_loop.front()),
          what + L": the counter goes on meanwhile (" + std::to_wstring(in_loop.size()) +
              L" readings:" + read + L")");
    Check(ReadAll(project / L"TAGNAME.CSV") == many, what + L": TAGNAME.CSV holds the 60,000 tags");
  }

  // Cancel at every stage, at a reading of the progress window while the program waits: when
  // the window opens, midway, and at the last reading, after the last row. Every file of the
  // project stays byte for byte, and a notice says so.
  const auto cancel_at = [&](int command, int at, const std::wstring& what) {
    const auto before = Snapshot(project);
    int reading = 0;
    watcher.on_reading = [&](HWND progress) {
      if (reading++ != at) return;
      // Sent, not posted: the request is there before the conversion goes on.
      ::SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(progress, IDCANCEL)));
    };
    const Call call = Menu(main, command);
    if (command == kImportCommand && !answer_question(IDYES)) return;
    const HWND notice = WaitForDialog(program.pid(), L"Tavorin");
    if (Check(notice != nullptr, what + L": a notice")) {
      CheckEq(MessageText(notice), L"转换已取消，工程中的文件未作任何改动。", what + L": its text");
      Press(notice, IDOK);
    }
    ExpectQuiet(program, call, main, what);
    watcher.on_reading = nullptr;
    Check(reading > at, what + L": cancelled at reading " + std::to_wstring(at) + L" of " +
                            std::to_wstring(reading));
    Check(Snapshot(project) == before, what + L": every file of the project as it was");
  };
  // The readings of a whole run: one when the window opens, one at every 10,000th update.
  const int import_readings = imported.all_readings;
  const int export_readings = exporting.all_readings;
  for (const auto& [command, at, what] :
       {std::tuple{kImportCommand, 0, L"import cancelled as the window opens"},
        std::tuple{kImportCommand, import_readings / 2, L"import cancelled midway"},
        std::tuple{kImportCommand, import_readings - 1, L"import cancelled after its last row"},
        std::tuple{kExportCommand, export_readings / 2, L"export cancelled midway"},
        std::tuple{kExportCommand, export_readings - 1, L"export cancelled after its last row"}}) {
    cancel_at(command, at, what);
  }

  // Cancel: the button for the export, Escape for the import. Every file of the project stays
  // byte for byte, and no file is added; a notice says so.
  const auto cancelled = [&](int command, const std::wstring& what,
                             const std::function<void(HWND)>& cancel) {
    const auto before = Snapshot(project);
    const Call call = Menu(main, command);
    if (command == kImportCommand && !answer_question(IDYES)) return;
    Check(AtOnceOnProgress(program, call, cancel), what + L": the progress window");
    const HWND notice = WaitForDialog(program.pid(), L"Tavorin");
    if (Check(notice != nullptr, what + L": a notice")) {
      CheckEq(MessageText(notice), L"转换已取消，工程中的文件未作任何改动。", what + L": its text");
      Check(::GetWindow(notice, GW_OWNER) == main, what + L": owned by the main window");
      Press(notice, IDOK);
    }
    ExpectQuiet(program, call, main, what);
    Check(Snapshot(project) == before, what + L": every file of the project as it was");
  };
  cancelled(kExportCommand, L"export cancelled", [&](HWND progress) { Press(progress, IDCANCEL); });
  cancelled(kImportCommand, L"import cancelled by Escape", [&](HWND progress) {
    // The progress window takes the keyboard when it opens.
    if (::GetForegroundWindow() != progress) ::SetForegroundWindow(progress);
    Keys({VK_ESCAPE});
  });

  // The workbook's import counts the rows of the whole workbook, sheet after sheet, out of the
  // rows of all its sheets (60,000 tags and a header row on each), and names the sheet.
  const Call workbook_export = Menu(main, kExportWorkbookCommand);
  Watch(program, main, workbook_export, watcher);
  ExpectQuiet(program, workbook_export, main, L"workbook export");
  const Call workbook_import = Menu(main, kImportWorkbookCommand);
  Check(answer_question(IDYES), L"workbook import: the question, answered Yes");
  std::wstring sheet_line;
  const Watched workbook_imported =
      Watch(program, main, workbook_import, watcher, [&](HWND progress) {
        sheet_line = ControlText(progress, 1578);
        Shot(paths, L"workbook-counter");
      });
  CheckCounters(workbook_imported, L"workbook import", L"已读取 ", L" 行");
  bool out_of_all = !workbook_imported.counters.empty();
  for (const std::wstring& counter : workbook_imported.counters) {
    out_of_all &= counter.find(L" / 60,0") != std::wstring::npos;
  }
  Check(out_of_all,
        L"workbook import: the counter is out of the rows of all sheets (" +
            (workbook_imported.counters.empty() ? L"" : workbook_imported.counters.back()) + L")");
  Check(sheet_line.starts_with(L"正在转换“TAGNAME.XLSX”：工作表“"),
        L"workbook import: line 3 names the sheet (" + sheet_line + L")");
  ExpectQuiet(program, workbook_import, main, L"workbook import");

  // Closing the main window meanwhile asks first: No goes on, Yes stops and ends the program.
  const auto before = Snapshot(project);
  fs::remove(project / L"TAGNAME.CSV");
  const Call going_on = Menu(main, kExportCommand);
  AtOnceOnProgress(program, going_on, [&](HWND) { ::PostMessageW(main, WM_CLOSE, 0, 0); });
  ExpectBox(program, main, kWarningCaption, L"转换尚未完成，是否取消转换并退出？", IDNO,
            L"closed during the export, No");
  ExpectQuiet(program, going_on, main, L"closed during the export, No");
  if (!Check(::IsWindow(main) && fs::exists(project / L"TAGNAME.CSV"),
             L"closed during the export, No: the export went on to its end")) {
    return;
  }
  WriteAll(project / L"TAGNAME.CSV", many);
  const Call stopped = Menu(main, kExportCommand);
  AtOnceOnProgress(program, stopped, [&](HWND) { ::PostMessageW(main, WM_CLOSE, 0, 0); });
  ExpectBox(program, main, kWarningCaption, L"转换尚未完成，是否取消转换并退出？", IDYES,
            L"closed during the export, Yes");
  const HWND notice = WaitForDialog(program.pid(), L"Tavorin");
  if (notice != nullptr) Press(notice, IDOK);
  const std::optional<DWORD> code = program.WaitExit();
  Check(code && *code == 0, L"closed during the export, Yes: the program ends");
  const auto after = Snapshot(project);
  std::wstring files;
  for (const auto& [name, bytes] : after)
    files += L" " + name + L" " + std::to_wstring(bytes.size());
  Check(after == before, L"closed during the export, Yes: every file as it was (" + files + L")");
}

}  // namespace tavorin::e2e
