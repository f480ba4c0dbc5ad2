// The conversions of 60,000 tags, watched while they run.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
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

// What was seen of a conversion while it ran, watched as a person (and the window system) would:
// the fourth line read again and again, and WM_NULL sent to the main window and to the progress
// window, each answer awaited at most kNotResponding.
struct Watched {
  std::vector<std::wstring> counters;  // every distinct text of the fourth line, in order
  int probes = 0;
  int unanswered = 0;
  bool second_refused = true;  // another conversion asked for meanwhile started nothing
};

// Watches the running command until it ends, or until `stop` says so.
Watched Watch(const Program& program, HWND main, const Call& call,
              const std::function<bool(HWND progress)>& stop = nullptr, bool ask_second = false) {
  Watched seen;
  const ULONGLONG end = ::GetTickCount64() + 300000;
  while (!*call && ::GetTickCount64() < end) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    // A question is answered when the program next handles its messages, every 30 ms while it
    // converts; the main window and the progress window are asked in turn. The fourth line is
    // read as the window system holds it, which asks the program nothing.
    const HWND progress = FindProgress(program.pid());
    const HWND asked = progress != nullptr && seen.probes % 2 == 1 ? progress : main;
    DWORD_PTR ignored = 0;
    ++seen.probes;
    if (!::SendMessageTimeoutW(asked, WM_NULL, 0, 0, SMTO_NORMAL, kNotResponding, &ignored) &&
        ::IsWindow(asked)) {  // a window closed meanwhile owes no answer
      ++seen.unanswered;
    }
    if (progress != nullptr) {
      wchar_t text[256] = {};
      ::GetWindowTextW(::GetDlgItem(progress, kProgressFourthLine), text,
                       static_cast<int>(std::size(text)));
      const std::wstring counter = text;
      if (!::IsWindow(progress)) continue;
      if (!counter.empty() && (seen.counters.empty() || seen.counters.back() != counter)) {
        seen.counters.push_back(counter);
      }
      if (ask_second && !seen.counters.empty()) {
        ask_second = false;
        // Refused means answered at once, while the conversion still runs, with no window of
        // its own. The answers come one at a time, in the order the program gave them, each
        // delivered inside a PeekMessage.
        const Call second = Menu(main, kImportCommand);
        bool while_running = false;
        const ULONGLONG until = ::GetTickCount64() + 5000;
        while (!*second && ::GetTickCount64() < until) {
          MSG one;
          const bool posted = ::PeekMessageW(&one, nullptr, 0, 0, PM_REMOVE);
          if (*second) {
            while_running = !*call;
            break;
          }
          if (posted) {
            ::DispatchMessageW(&one);
          } else {
            ::Sleep(1);
          }
        }
        seen.second_refused =
            *second && while_running && TopLevelWindows(program.pid()).size() <= 2;
      }
      if (stop && !seen.counters.empty() && stop(progress)) return seen;
    }
  }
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
  // The export of 60,000 tags may take a tenth of a second under wine, time for one reading
  // only: a count seen short of its total ("28,331 / 60,000") was live all the same.
  const auto short_of_total = [](const std::wstring& c) {
    const std::size_t slash = c.find(L'/');
    return slash != std::wstring::npos && FirstNumber(c) < FirstNumber(c.substr(slash));
  };
  const bool live =
      seen.counters.size() >= 2 || (seen.counters.size() == 1 && short_of_total(seen.counters[0]));
  Check(live && formed && rising,
        what + L": the fourth line counts up (" + std::to_wstring(seen.counters.size()) +
            L" texts" +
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
  program.Start(home);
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
  bool shot = false;
  const auto screenshot_once = [&](HWND progress) {
    if (!shot) {
      shot = true;
      CheckEq(ControlText(progress, IDCANCEL), L"取消", L"the progress window's Cancel button");
      Shot(paths, L"progress-window");
    }
    return false;
  };
  const Watched imported = Watch(program, main, import, screenshot_once);
  CheckCounters(imported, L"import", L"已读取 ", L" 行");
  ExpectQuiet(program, import, main, L"import");
  Check(fs::file_size(project / L"TAGNAME.DB") == 12544 + 60000ull * 1024,
        L"import: TAGNAME.DB holds the 60,000 tags");

  // The export likewise; another conversion asked for meanwhile is refused. (The import, which
  // writes its database in a few large writes, ends too soon for that.)
  const Call exported = Menu(main, kExportCommand);
  const Watched exporting = Watch(program, main, exported, nullptr, true);
  CheckCounters(exporting, L"export", L"已转换 ", L" / 60,000 个变量");
  Check(exporting.second_refused, L"export: a second conversion is refused meanwhile");
  ExpectQuiet(program, exported, main, L"export");
  Check(ReadAll(project / L"TAGNAME.CSV") == many,
        L"export: TAGNAME.CSV holds the 60,000 tags, byte for byte as they were imported");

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
