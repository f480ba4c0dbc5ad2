// The end-to-end tests of Tavorin.exe: this program starts it, finds its windows, posts menu
// commands, reads message boxes and dialogs and presses their buttons, as a person would.
//
//   tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR
//
// Every check prints one line; the last line is "N passed, N failed". Each scenario starts the
// program in a fresh start-up directory under WORK_DIR; EXAMPLES_DIR holds the example project's
// TAGNAME.CSV and DEVICE.DRV, which the export must write back byte for byte.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"
#include "tagdb/new_database.h"

namespace tavorin::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Identifies the main window both when a scenario waits for it and when it counts the instances on
// the desktop.
constexpr wchar_t kClass[] = L"Brelvantock Tavorin Class";
constexpr wchar_t kTitle[] = L"Brelvantock实用程序：变量数据库转换";
constexpr wchar_t kErrorCaption[] = L"错误信息";
constexpr wchar_t kWarningCaption[] = L"警告";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kWait = 20000;  // ms for anything a person would wait for

// Totals over all scenarios; Check alone changes them, and Main turns them into the last line and
// the exit status.
int passed = 0;
int failed = 0;
// Put before each check's text, so a scenario sets it before its first Check.
std::wstring scenario;

// Flushes after each line, because stdout is buffered when it goes to a pipe or file, and a "shot"
// line must reach its reader while this program waits for the picture.
void Print(const std::wstring& line) {
  const std::string utf8 = win32::WideToUtf8(line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

// Counts and prints the result and hands it back, so that a caller can leave a scenario whose next
// steps need what was checked. A failure does not stop the run by itself.
bool Check(bool ok, const std::wstring& what) {
  ++(ok ? passed : failed);
  Print((ok ? L"ok   " : L"FAIL ") + scenario + L": " + what);
  return ok;
}

bool CheckEq(const std::wstring& got, const std::wstring& want, const std::wstring& what) {
  return Check(got == want, what + (got == want ? L"" : L" (got \"" + got + L"\")"));
}

// Polls `condition` every 50 ms until it holds or `timeout` ms have passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeout = kWait) {
  // The deadline is fixed once, so time spent in `condition` counts towards the timeout. A slow
  // condition can still overrun it, since the clock is read only between tests.
  const ULONGLONG end = ::GetTickCount64() + timeout;
  for (;;) {
    // Without this pump the answers of SendMessageCallbackW in Menu would not be delivered, and
    // windows owned by this thread would not react.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    if (condition()) return true;
    if (::GetTickCount64() >= end) return false;
    ::Sleep(50);
  }
}

std::wstring Text(HWND hwnd) {
  wchar_t buffer[2048] = {};
  DWORD_PTR ignored = 0;
  // WM_GETTEXT is sent directly because GetWindowTextW does not fetch the text of a control in
  // another process. The limit of 5000 ms keeps a hung program from blocking the tests.
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                             SMTO_ABORTIFHUNG, 5000, &ignored)) {
    return L"<no answer>";
  }
  buffer[std::size(buffer) - 1] = L'\0';
  return buffer;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256] = {};
  ::GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return buffer;
}

// The visible top-level windows of a process.
std::vector<HWND> TopLevelWindows(DWORD pid) {
  // EnumWindows takes a plain function, so the lambda cannot capture; the process id and the
  // result list travel through its LPARAM instead.
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid && ::IsWindowVisible(hwnd)) s->found.push_back(hwnd);
        // TRUE continues the enumeration; FALSE would end it at the first window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDialog(DWORD pid, const std::wstring& caption) {
  for (HWND hwnd : TopLevelWindows(pid)) {
    // Class and caption must both match, since the main window or a progress window of the same
    // process may be visible too. The first match in the enumeration is returned.
    if (ClassName(hwnd) == kDialogClass && Text(hwnd) == caption) return hwnd;
  }
  return nullptr;
}

HWND WaitForDialog(DWORD pid, const std::wstring& caption) {
  HWND found = nullptr;
  // Searches afresh at each poll, as the dialog may not exist yet when the wait begins. After a
  // timeout `found` is nullptr, which callers check.
  WaitFor([&] { return (found = FindDialog(pid, caption)) != nullptr; });
  return found;
}

struct Control {
  int id;
  std::wstring class_name;
  std::wstring text;
};

// EnumChildWindows also descends into children of children, so texts nested deeper in a dialog, as
// in the folder picker, are found too.
std::vector<Control> Controls(HWND dialog) {
  std::vector<Control> controls;
  ::EnumChildWindows(
      dialog,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        reinterpret_cast<std::vector<Control>*>(lparam)->push_back(
            {::GetDlgCtrlID(hwnd), ClassName(hwnd), Text(hwnd)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

std::wstring ControlText(HWND dialog, int id) {
  const HWND control = ::GetDlgItem(dialog, id);
  // The placeholder names the missing id, so a failed comparison shows that the control was absent
  // and not merely empty.
  return control != nullptr ? Text(control) : L"<no control " + std::to_wstring(id) + L">";
}

// The message of a message box: the texts of its static controls that hold one.
std::wstring MessageText(HWND box) {
  std::wstring text;
  for (const Control& control : Controls(box)) {
    // Window class names ignore case, hence _wcsicmp. Statics without text are left out, so they
    // add no separator.
    if (_wcsicmp(control.class_name.c_str(), L"Static") == 0 && !control.text.empty()) {
      // Two statics "a" and "b" give "a|b"; a box with a single text gives it unchanged, which is
      // what the expected messages rely on.
      if (!text.empty()) text += L"|";
      text += control.text;
    }
  }
  return text;
}

bool HasButton(HWND dialog, int id, const std::wstring& text) {
  const HWND button = ::GetDlgItem(dialog, id);
  if (button == nullptr) return false;
  // A message box's button texts may carry the keyboard marker of the system's language.
  const std::wstring got = Text(button);
  // An empty `text` asks only whether the button exists. Otherwise a part is enough: "是" matches a
  // button labelled "是(&Y)".
  return text.empty() || got.find(text) != std::wstring::npos;
}

// Presses a button of a dialog the way its keyboard or mouse would: the dialog gets the command.
void Press(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool WaitGone(HWND hwnd) {
  // A window counts as gone when it is destroyed or merely hidden, so a dialog that is closed
  // either way passes.
  return WaitFor([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
}

// Waits until the window's thread handles messages again, that is, until its command has ended
// (or a modal box of it runs its own loop).
bool WaitIdle(HWND hwnd, DWORD timeout = 60000) {
  DWORD_PTR ignored = 0;
  // WM_NULL does nothing in the receiver; its return shows only that the thread has come back to
  // handling messages. False means that the timeout passed or the window is invalid.
  return ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &ignored) != 0;
}

// Presses the keys in order and releases them in reverse, as a person holds a chord.
void Keys(std::initializer_list<WORD> keys) {
  // All events are collected and sent in one SendInput call, so other keyboard input cannot fall
  // between the keys of a chord.
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  // Walks backwards: {VK_CONTROL, 'N'} becomes Ctrl down, N down, N up, Ctrl up. Each key pressed
  // is released, so none stays down for the next chord.
  for (auto key = keys.end(); key != keys.begin();) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *--key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Sent and not posted: the edit holds the new text when this returns, so a Press that follows acts
// on it.
void SetEditText(HWND dialog, int id, const std::wstring& text) {
  ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Binary mode keeps CR LF as it is, which the byte-for-byte comparisons need. A file that is
// missing or cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
// bytes are written before the program under test is started.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path that GBK cannot express gives an empty string, so the names of test directories must stay
// within GBK.
std::string Gbk(const fs::path& path) { return win32::WideToGbk(path.wstring()).value_or(""); }

// TAVORIN.CFG naming `directory`.
std::string ConfigBytes(const std::string& gbk_directory) {
  // The explicit length keeps the three zero bytes, at which a plain C string would end: 17
  // characters and 3 zeros make 20.
  std::string bytes("Brelvantock V7.12\0\0\0", 20);
  // The field keeps its 256 bytes because replace swaps as many bytes as it inserts; a name of up
  // to 255 bytes leaves a closing zero. The whole file is then 20 + 256 = 276 bytes.
  std::string field(256, '\0');
  field.replace(0, gbk_directory.size(), gbk_directory);
  return bytes + field;
}

// The program, started in a start-up directory; ended when the scenario is over.
class Program {
 public:
  // Only stores the path. A process exists from Start on, and the destructor ends it, so a
  // scenario may return early without leaving the program running.
  explicit Program(const fs::path& exe) : exe_(exe) {}
  ~Program() { Kill(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Overwrites the handles in `info_`, so an instance that was started before needs Kill first, as
  // ExportAndImport does.
  bool Start(const fs::path& directory, const std::wstring& arguments = L"") {
    // The quotes keep a path with spaces together, since CreateProcessW gets no separate program
    // name. The string is not const because that function may write into its buffer.
    std::wstring command = L"\"" + exe_.wstring() + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.c_str(), &startup, &info_)) {
      return false;
    }
    ::WaitForInputIdle(info_.hProcess, kWait);
    return true;
  }

  // The main window of this process, once it is shown.
  HWND WaitForMainWindow() {
    HWND found = nullptr;
    // Matches the class and not the title, so a wrong title shows up as a failed check of its own
    // instead of a window that is not found.
    WaitFor([&] {
      for (HWND hwnd : TopLevelWindows(pid())) {
        if (ClassName(hwnd) == kClass) found = hwnd;
      }
      return found != nullptr;
    });
    return found;
  }

  // The exit code, or nullopt when the program is still running after `timeout` ms.
  std::optional<DWORD> WaitExit(DWORD timeout = kWait) {
    // A wait result of 0 means that the process has ended. Without a process there is nothing to
    // wait for, and the answer is nullopt as well. The handles stay open until Kill.
    if (info_.hProcess == nullptr || ::WaitForSingleObject(info_.hProcess, timeout) != 0) {
      return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

  // Can be called more than once: it clears `info_` at the end, so a second call returns at once
  // and Start may be used again.
  void Kill() {
    if (info_.hProcess == nullptr) return;
    // A wait of 0 ms only asks whether the process has ended. Only a running one is terminated,
    // and its end is awaited so that the files it held are released.
    if (::WaitForSingleObject(info_.hProcess, 0) != 0) {
      ::TerminateProcess(info_.hProcess, 99);
      ::WaitForSingleObject(info_.hProcess, kWait);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
    info_ = {};
  }

  // Is 0 before Start and after Kill, so windows should be searched for only in between.
  DWORD pid() const { return info_.dwProcessId; }

 private:
  fs::path exe_;
  PROCESS_INFORMATION info_{};
};

// The three command-line arguments: the program under test, the directory that scenarios may empty
// and fill, and the example files, which are only read.
struct Paths {
  fs::path exe;
  fs::path work;
  fs::path examples;
};

// A fresh directory of the work directory.
fs::path Fresh(const Paths& paths, const std::wstring& name) {
  const fs::path dir = paths.work / name;
  std::error_code ignored;
  // The error code form does not throw; create_directories below does, and wmain then ends the
  // run.
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  return dir;
}

// A project: the example's CSV and device table, and a fresh database with no user tags.
fs::path MakeProject(const Paths& paths, const std::wstring& name) {
  // The project directory is emptied first, so a database changed by an earlier run cannot
  // influence this one. A missing example file throws and ends the run.
  const fs::path dir = Fresh(paths, name);
  fs::copy_file(paths.examples / L"TAGNAME.CSV", dir / L"TAGNAME.CSV");
  fs::copy_file(paths.examples / L"DEVICE.DRV", dir / L"DEVICE.DRV");
  InitDatabase(PlatformFileSystem(), Gbk(dir / L"TAGNAME.DB"));
  return dir;
}

// A menu command on its way: true once its handler has returned.
using Call = std::shared_ptr<bool>;

// Chooses a menu command. The answer comes back when the command has ended, as a callback that
// WaitFor's message pump delivers.
Call Menu(HWND main, int id) {
  static std::vector<Call> calls;  // alive until their answers come
  Call call = std::make_shared<bool>(false);
  // Many callers drop the returned Call, yet the callback writes through its raw pointer at some
  // later pump. This second reference keeps the bool alive; entries are not removed, one for each
  // command sent.
  calls.push_back(call);
  ::SendMessageCallbackW(
      main, WM_COMMAND, MAKEWPARAM(id, 0), 0,
      [](HWND, UINT, ULONG_PTR data, LRESULT) { *reinterpret_cast<bool*>(data) = true; },
      reinterpret_cast<ULONG_PTR>(call.get()));
  return call;
}

// With TAVORIN_E2E_SHOTS set, asks run-e2e.sh for a screenshot and waits until it is taken.
void Shot(const Paths& paths, const std::wstring& name) {
  // Called without a buffer, it returns the size needed, so 0 means that the variable is not set.
  if (::GetEnvironmentVariableW(L"TAVORIN_E2E_SHOTS", nullptr, 0) == 0) return;
  ::Sleep(300);  // let the window system finish painting
  // The name is the agreement with the script: "shot about-box" is answered by about-box.png in
  // the work directory. If no picture appears, the scenario goes on after the wait without a
  // failed check.
  Print(L"shot " + name);
  WaitFor([&] { return fs::exists(paths.work / (name + L".png")); });
}

// Expects a message box of the program with its caption, text and button; presses the button.
void ExpectBox(const Program& program, HWND owner, const std::wstring& caption,
               const std::wstring& text, int button, const std::wstring& what) {
  // Without the box there is nothing to read or press, so the remaining checks are skipped after
  // one failure.
  const HWND box = WaitForDialog(program.pid(), caption);
  if (!Check(box != nullptr, what + L": a box captioned " + caption)) return;
  CheckEq(MessageText(box), text, what + L": its text");
  // The owner is the window that the box blocks: the main window or the directory dialog, or
  // nullptr for a box shown before any window exists.
  Check(::GetWindow(box, GW_OWNER) == owner, what + L": its owner");
  Check(HasButton(box, button, L""), what + L": its button " + std::to_wstring(button));
  Press(box, button);
  Check(WaitGone(box), what + L": the box closes");
}

// The command ran to its end without a box or window that nobody expected.
void ExpectQuiet(const Program& program, const Call& call, HWND main, const std::wstring& what) {
  // The wait itself makes the answer arrive, as WaitFor delivers the callback that sets the bool.
  // Conversions may take longer than a dialog, hence 120000 ms.
  Check(WaitFor([&] { return *call; }, 120000), what + L": the command has ended");
  std::wstring others;
  for (HWND hwnd : TopLevelWindows(program.pid())) {
    if (hwnd == main) continue;
    // Caption and message go into the check's line, so an unexpected box can be identified from
    // the output alone. OK is pressed so that it does not block the steps that follow.
    others += L" [" + Text(hwnd) + L": " + MessageText(hwnd) + L"]";
    Press(hwnd, IDOK);
  }
  Check(others.empty(), what + L": no other window" + others);
}

// ---------------------------------------------------------------------------------------------

void FirstStartAndMainWindow(const Paths& paths) {
  scenario = L"first start";
  const fs::path home = Fresh(paths, L"first");
  Program program(paths.exe);
  // Without a process none of the later steps makes sense. The other scenarios notice a failed
  // start by the missing window or exit code.
  if (!Check(program.Start(home), L"Tavorin.exe starts")) return;
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"its main window is found by its class")) return;

  CheckEq(Text(main), std::wstring(kTitle), L"title");
  CheckEq(ClassName(main), std::wstring(kClass), L"window class");
  Check(::IsZoomed(main) != FALSE, L"shown maximised");
  const LONG style = ::GetWindowLongW(main, GWL_STYLE);
  Check((style & 0x01CF0000) == 0x01CF0000, L"style holds 0x01CF0000");
  Check(::GetClassLongPtrW(main, GCL_STYLE) == 0x000B, L"class styles 0x000B");
  Check(::GetMenu(main) != nullptr, L"it has a menu bar");
  Shot(paths, L"main-window");

  // Read once as the reference: the end of the scenario compares the file with these bytes.
  const std::string config = ReadAll(home / L"TAVORIN.CFG");
  Check(config.size() == 276, L"TAVORIN.CFG of 276 bytes written at the first start");
  Check(config.substr(0, 20) == std::string("Brelvantock V7.12\0\0\0", 20),
        L"TAVORIN.CFG begins with the signature");
  // The name takes 3 bytes for "C:\\" and 2 for each of the three Chinese characters, 9 in all;
  // the tenth byte checks that the field ends there.
  Check(config.substr(20, 10) == std::string("C:\\新工程"_gbk) + '\0',
        L"TAVORIN.CFG names C:\\新工程");

  // The default directory does not exist: both conversions say so.
  Menu(main, 32775);
  ExpectBox(program, main, kErrorCaption, L"请先选择应用程序目录!", IDOK,
            L"export without directory");
  Menu(main, 32771);
  ExpectBox(program, main, kErrorCaption, L"请先选择应用程序目录!", IDOK,
            L"import without directory");

  // The About box is modal to the main window, so it has to be closed before the following
  // commands.
  Menu(main, 57664);
  const HWND about = WaitForDialog(program.pid(), L"关于 Tavorin");
  if (Check(about != nullptr, L"the About box opens")) {
    Shot(paths, L"about-box");
    CheckEq(ControlText(about, 1001), std::wstring(L"实用程序 Tavorin V7.12"), L"About text");
    CheckEq(ControlText(about, IDOK), std::wstring(L"确定"), L"About button");
    Press(about, IDOK);
    Check(WaitGone(about), L"the About box closes");
  }

  // The keyboard reaches the menu as a person types: Alt+S is the bar's first command, Ctrl+N
  // an accelerator of the empty document that changes nothing.
  ::SetForegroundWindow(main);
  // SendInput types into whatever window is in front, so the keys are sent only once the main
  // window has the foreground; otherwise they would reach another program.
  if (Check(WaitFor([&] { return ::GetForegroundWindow() == main; }, 5000),
            L"the main window is in front")) {
    Keys({VK_MENU, 'S'});
    const HWND by_key = WaitForDialog(program.pid(), L"设置应用程序目录");
    if (Check(by_key != nullptr, L"Alt+S opens the directory dialog")) {
      Press(by_key, IDCANCEL);
      WaitGone(by_key);
    }
    // Closing the dialog gives the foreground back with some delay; keys sent too early could miss
    // the main window.
    WaitFor([&] { return ::GetForegroundWindow() == main; }, 5000);
    Keys({VK_CONTROL, 'N'});
    Keys({VK_CONTROL, 'S'});
    Check(WaitIdle(main), L"Ctrl+N and Ctrl+S: the program handles messages again");
    // The wait before it matters: once the thread answers again, a window opened by these keys
    // would be visible, so a count of 1 means the main window alone.
    Check(TopLevelWindows(program.pid()).size() == 1, L"Ctrl+N and Ctrl+S open nothing");
  }

  // The blank entry and the accelerators' commands change nothing.
  for (const int id : {1, 57600, 57601, 57603, 57635, 57680}) {
    // Each command is followed to its end before the next, so an unexpected window is reported
    // under the id that caused it.
    const Call call = Menu(main, id);
    ExpectQuiet(program, call, main, L"command " + std::to_wstring(id));
  }
  CheckEq(Text(main), std::wstring(kTitle), L"title unchanged after the accelerators' commands");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"TAVORIN.CFG unchanged");

  Menu(main, 57665);
  // Waits for the process and not just for the window, so a program that closes its window but
  // keeps running fails here.
  const std::optional<DWORD> code = program.WaitExit();
  Check(code && *code == 0, L"Exit ends the program");
}

void DirectoryDialog(const Paths& paths) {
  scenario = L"directory dialog";
  const fs::path home = Fresh(paths, L"dialog");
  // The name has a space and a character outside ASCII, so both pass through the dialog, the GBK
  // conversion and the file functions.
  const fs::path project = MakeProject(paths, L"工程 甲");
  const fs::path empty = Fresh(paths, L"空目录");
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  // The reference for the refusals, the held database and Cancel, all of which must leave the file
  // byte for byte the same.
  const std::string config = ReadAll(home / L"TAVORIN.CFG");

  Menu(main, 32774);
  HWND dialog = WaitForDialog(program.pid(), L"设置应用程序目录");
  if (!Check(dialog != nullptr, L"the dialog opens")) return;
  CheckEq(ControlText(dialog, 1224), std::wstring(L"C:\\新工程"), L"the edit holds the directory");
  CheckEq(ControlText(dialog, 3), std::wstring(L"浏览"), L"Browse button");
  CheckEq(ControlText(dialog, IDOK), std::wstring(L"确定"), L"OK button");
  CheckEq(ControlText(dialog, IDCANCEL), std::wstring(L"取消"), L"Cancel button");
  // The group box is looked for by its text among all controls, so its id does not matter.
  bool group = false;
  for (const Control& control : Controls(dialog)) group |= control.text == L"应用程序目录";
  Check(group, L"the group box 应用程序目录");
  Shot(paths, L"directory-dialog");

  // Browse opens the shell's folder picker with the title above its tree; Cancel there keeps
  // the edit's text.
  Press(dialog, 3);
  HWND picker = nullptr;
  WaitFor([&] {
    for (HWND hwnd : TopLevelWindows(program.pid())) {
      // The picker belongs to the same process and has the same dialog class as the directory
      // dialog, so it is recognised by being the other one.
      if (hwnd != dialog && ClassName(hwnd) == kDialogClass) picker = hwnd;
    }
    return picker != nullptr;
  });
  if (Check(picker != nullptr, L"Browse opens the folder picker")) {
    bool titled = false;
    for (const Control& control : Controls(picker)) titled |= control.text == L"选择应用程序目录";
    Check(titled, L"the picker shows 选择应用程序目录");
    Press(picker, IDCANCEL);
    Check(WaitGone(picker), L"Cancel closes the picker");
    CheckEq(ControlText(dialog, 1224), std::wstring(L"C:\\新工程"),
            L"Cancel in the picker keeps the edit's text");
  }

  // One rejected input: what is typed, the caption and message of the box it must cause, and a
  // label for the output.
  struct Refusal {
    std::wstring text;
    std::wstring caption;
    std::wstring message;
    std::wstring what;
  };
  // The long case adds 130 characters of 2 GBK bytes each: 260 bytes exceed the limit of 255
  // although the character count alone would not. The last case is an emoji, which GBK does not
  // contain.
  const Refusal refusals[] = {
      {(paths.work / L"不存在").wstring(), kErrorCaption, L"应用程序目录不存在!", L"missing"},
      {empty.wstring(), kErrorCaption, L"此目录下没有变量数据库文件(TAGNAME.DB)!", L"no database"},
      {empty.wstring() + L"\\" + std::wstring(130, L'长'), L"Tavorin", L"请填入不多于255个的字符。",
       L"256 bytes or more"},
      {L"C:\\\U0001F600", kErrorCaption, L"应用程序目录名含有无法用GBK表示的字符!", L"not GBK"},
  };
  for (const Refusal& refusal : refusals) {
    SetEditText(dialog, 1224, refusal.text);
    // Posted, so this returns while the refusal's modal box is open; a sent command would block
    // here until somebody closed that box.
    Press(dialog, IDOK);
    // Comparing addresses picks the first case, so one picture is taken. It must come before
    // ExpectBox, which closes the box.
    if (&refusal == &refusals[0]) {
      WaitForDialog(program.pid(), refusal.caption);
      Shot(paths, L"directory-refused");
    }
    ExpectBox(program, dialog, refusal.caption, refusal.message, IDOK, L"refused, " + refusal.what);
    Check(::IsWindow(dialog) && ::IsWindowVisible(dialog),
          L"refused, " + refusal.what + L": the dialog stays open");
    // Starting with 1 and 0 makes an unanswered EM_GETSEL fail the check, because a full selection
    // starts at 0.
    DWORD start = 1;
    DWORD end = 0;
    // The box is gone before the dialog's handler has finished; the selection is read once the
    // dialog's thread handles messages again.
    WaitIdle(dialog);
    ::SendMessageW(::GetDlgItem(dialog, 1224), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    const DWORD length = static_cast<DWORD>(ControlText(dialog, 1224).size());
    Check(start == 0 && end == length, L"refused, " + refusal.what + L": the text is selected");
  }
  // Opening the file in a mode that creates it would leave an empty TAGNAME.DB behind, and a later
  // check of this directory would find one.
  Check(!fs::exists(empty / L"TAGNAME.DB"), L"the check creates no TAGNAME.DB");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"refusals leave TAVORIN.CFG as it was");

  // TAGNAME.DB held by another program that shares nothing: the file-error box, owned by the
  // dialog, which stays open.
  {
    // The share mode 0 makes other attempts to open the file fail until the handle is closed,
    // which happens before the valid directory is entered again.
    const HANDLE held = ::CreateFileW((project / L"TAGNAME.DB").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(held != INVALID_HANDLE_VALUE, L"another program holds TAGNAME.DB");
    SetEditText(dialog, 1224, project.wstring());
    Press(dialog, IDOK);
    const HWND box = WaitForDialog(program.pid(), L"Tavorin");
    if (Check(box != nullptr, L"held database: the file-error box")) {
      CheckEq(MessageText(box),
              L"在存取 " + (project / L"TAGNAME.DB").wstring() + L" 时发生共享违例。",
              L"held database: the cause and the path");
      Check(::GetWindow(box, GW_OWNER) == dialog, L"held database: the dialog owns the box");
      Press(box, IDOK);
      WaitGone(box);
    }
    ::CloseHandle(held);
    Check(::IsWindowVisible(dialog) != FALSE, L"held database: the dialog stays open");
    Check(ReadAll(home / L"TAVORIN.CFG") == config, L"held database: TAVORIN.CFG as it was");
  }

  SetEditText(dialog, 1224, project.wstring());
  // The edit holds a directory that OK would accept, so an unchanged TAVORIN.CFG shows that Cancel
  // discards even valid input.
  Press(dialog, IDCANCEL);
  Check(WaitGone(dialog), L"Cancel closes the dialog");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"Cancel leaves TAVORIN.CFG as it was");

  Menu(main, 32774);
  dialog = WaitForDialog(program.pid(), L"设置应用程序目录");
  if (!Check(dialog != nullptr, L"the dialog opens again")) return;
  // Looks at the program's memory and not the file: the new dialog must show the old directory,
  // not the text typed before Cancel.
  CheckEq(ControlText(dialog, 1224), std::wstring(L"C:\\新工程"), L"Cancel kept the directory");
  SetEditText(dialog, 1224, project.wstring() + L"\\");
  Press(dialog, IDOK);
  Check(WaitGone(dialog), L"a directory with a database is accepted");
  // Compares all 276 bytes, so the zero filling after the name is checked along with the missing
  // backslash.
  Check(ReadAll(home / L"TAVORIN.CFG") == ConfigBytes(Gbk(project)),
        L"TAVORIN.CFG holds the directory without its trailing backslash");

  // The accepted directory is the project directory now.
  const std::string before = ReadAll(project / L"TAGNAME.DB");
  // The question appears only if the program uses the new directory without a restart; with the
  // default one it asked for a directory instead.
  const Call declined = Menu(main, 32771);
  ExpectBox(program, main, kWarningCaption, L"本数据转换将覆盖系统原有变量数据库，是否继续?", IDNO,
            L"import answered No");
  ExpectQuiet(program, declined, main, L"import answered No");
  Check(ReadAll(project / L"TAGNAME.DB") == before, L"No leaves TAGNAME.DB unchanged");
  Menu(main, 57665);
  program.WaitExit();
}

void ExportAndImport(const Paths& paths) {
  scenario = L"conversions";
  const fs::path home = Fresh(paths, L"conversions");
  const fs::path project = MakeProject(paths, L"工程 乙");
  // Written before the start, so the program begins with this project and the directory dialog is
  // not needed.
  WriteAll(home / L"TAVORIN.CFG", ConfigBytes(Gbk(project)));
  const std::string example = ReadAll(paths.examples / L"TAGNAME.CSV");
  const std::string fresh_database = ReadAll(project / L"TAGNAME.DB");

  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  const Call accepted = Menu(main, 32771);
  // Waits for the box so that the picture shows it; ExpectBox then finds the same box again and
  // answers it.
  WaitForDialog(program.pid(), kWarningCaption);
  Shot(paths, L"import-question");
  ExpectBox(program, main, kWarningCaption, L"本数据转换将覆盖系统原有变量数据库，是否继续?", IDYES,
            L"import answered Yes");
  ExpectQuiet(program, accepted, main, L"import answered Yes");
  const std::string imported = ReadAll(project / L"TAGNAME.DB");
  // The database made by MakeProject holds no user tags, so the import has to make the file grow.
  Check(imported.size() > fresh_database.size(), L"Yes fills TAGNAME.DB with the CSV's tags");

  // Without this, an export that wrote nothing would pass, because the copied example would still
  // be there to compare equal.
  fs::remove(project / L"TAGNAME.CSV");
  const Call export_call = Menu(main, 32775);
  ExpectQuiet(program, export_call, main, L"export");
  const std::string exported = ReadAll(project / L"TAGNAME.CSV");
  Check(!exported.empty() && exported == example,
        L"export writes TAGNAME.CSV, the example's rows byte for byte");

  const Call declined_again = Menu(main, 32771);
  ExpectBox(program, main, kWarningCaption, L"本数据转换将覆盖系统原有变量数据库，是否继续?", IDNO,
            L"import answered No");
  ExpectQuiet(program, declined_again, main, L"import answered No");
  // Compares with the database after the import, so a declined question must keep the imported
  // tags too.
  Check(ReadAll(project / L"TAGNAME.DB") == imported, L"No leaves TAGNAME.DB unchanged");

  // Another program holds TAGNAME.CSV open and shares nothing: the export ends in the file-error
  // box, and its progress window is gone.
  {
    const HANDLE held = ::CreateFileW((project / L"TAGNAME.CSV").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(held != INVALID_HANDLE_VALUE, L"another program holds TAGNAME.CSV");
    const Call failing = Menu(main, 32775);
    const HWND box = WaitForDialog(program.pid(), L"Tavorin");
    if (Check(box != nullptr, L"held CSV: the file-error box")) {
      const std::wstring text = MessageText(box);
      // Either cause is accepted, sharing violation or access denied; the file name must be there
      // in both cases.
      Check(text.find(L"TAGNAME.CSV") != std::wstring::npos &&
                (text.find(L"共享违例") != std::wstring::npos ||
                 text.find(L"存取被拒绝") != std::wstring::npos),
            L"held CSV: the cause and the path (" + text + L")");
      Press(box, IDOK);
    }
    // The command can end only after the box is closed, so this comes after Press. A progress
    // window still visible would be reported as another window.
    ExpectQuiet(program, failing, main, L"held CSV");
    ::CloseHandle(held);
    Check(ReadAll(project / L"TAGNAME.CSV") == example, L"held CSV: the file keeps its rows");
  }

  // A project directory without its files.
  const fs::path bare = Fresh(paths, L"bare");
  // Ends the running instance so that the next start reads the new TAVORIN.CFG; a second instance
  // would merely bring the first to the front.
  program.Kill();
  WriteAll(home / L"TAVORIN.CFG", ConfigBytes(Gbk(bare)));
  program.Start(home);
  const HWND again = program.WaitForMainWindow();
  if (!Check(again != nullptr, L"main window, bare project")) return;
  // The directory has neither file, so each command must name the one it reads: the export the
  // database, the import the CSV, before any question about overwriting.
  Menu(again, 32775);
  ExpectBox(program, again, kErrorCaption, L"变量数据库文件(TAGNAME.DB)不存在!", IDOK,
            L"export, no database");
  const Call import = Menu(again, 32771);
  ExpectBox(program, again, kErrorCaption, L"EXCEL文件(TAGNAME.CSV)不存在!", IDOK,
            L"import, no CSV");
  ExpectQuiet(program, import, again, L"after the errors");
  Menu(again, 57665);
  program.WaitExit();
}

void SecondStart(const Paths& paths) {
  scenario = L"second start";
  const fs::path home = Fresh(paths, L"second");
  Program first(paths.exe);
  first.Start(home);
  const HWND main = first.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  // The modal dialog stays open during the second start, so the test can see that the dialog is
  // brought forward and not the main window under it.
  Menu(main, 32774);
  const HWND dialog = WaitForDialog(first.pid(), L"设置应用程序目录");
  Check(dialog != nullptr, L"the first instance shows its dialog");
  // Another program's window comes to the front first.
  const HWND other = ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 0, 0,
                                       300, 200, nullptr, nullptr, nullptr, nullptr);
  ::ShowWindow(other, SW_SHOW);
  ::SetForegroundWindow(other);
  // The window belongs to this test program, so the first instance has really lost the foreground
  // before the second start.
  Check(WaitFor([&] { return ::GetForegroundWindow() == other; }, 5000),
        L"another window is in front");
  {
    // The inner block destroys `second` before the foreground is checked, so an instance that
    // failed to end by itself is killed first.
    Program second(paths.exe);
    second.Start(home);
    const std::optional<DWORD> code = second.WaitExit();
    Check(code && *code == 0, L"the second start ends by itself, silently");
  }
  const bool in_front = WaitFor([&] { return ::GetForegroundWindow() == dialog; }, 5000);
  Check(in_front, L"the first instance's open dialog is in front" +
                      (in_front ? L"" : L" (in front: " + Text(::GetForegroundWindow()) + L")"));
  ::DestroyWindow(other);
  int windows = 0;
  ::EnumWindows(
      [](HWND hwnd, LPARAM count) -> BOOL {
        // Looks at all processes without asking for visibility, so a hidden main window of a
        // second instance would raise the count to 2.
        if (ClassName(hwnd) == kClass) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  Check(windows == 1, L"one main window only");
  Press(dialog, IDCANCEL);
  WaitGone(dialog);

  ::ShowWindow(main, SW_MINIMIZE);
  // Minimising takes effect with some delay; without the wait the second start might meet a window
  // that is still maximised.
  Check(WaitFor([&] { return ::IsIconic(main) != FALSE; }, 5000), L"minimised");
  {
    Program second(paths.exe);
    second.Start(home);
    second.WaitExit();
  }
  // Both conditions are needed: the window must have left the icon state and be maximised, not
  // restored to a smaller size.
  Check(WaitFor([&] { return ::IsZoomed(main) != FALSE && !::IsIconic(main); }, 5000),
        L"a second start brings the minimised window back maximised");
  Menu(main, 57665);
  first.WaitExit();
}

void StartsWithoutWindow(const Paths& paths) {
  scenario = L"special starts";
  for (const wchar_t* argument : {L"/Embedding", L"-Automation"}) {
    const fs::path home = Fresh(paths, L"automation");
    Program program(paths.exe);
    program.Start(home, argument);
    const std::optional<DWORD> code = program.WaitExit();
    // Only the ending within the time limit counts here; the exit code may be any.
    Check(code.has_value(), std::wstring(argument) + L" ends without a window");
    // An ordinary first start writes this file, so its absence shows that the program ended before
    // that step.
    Check(!fs::exists(home / L"TAVORIN.CFG"), std::wstring(argument) + L" reads no TAVORIN.CFG");
  }

  // TAVORIN.CFG cannot be opened: here it is a directory.
  const fs::path home = Fresh(paths, L"no-config");
  // A directory of that name exists but cannot be opened as a file, which gives the failure
  // without changing access rights.
  fs::create_directory(home / L"TAVORIN.CFG");
  Program program(paths.exe);
  program.Start(home);
  // The owner is nullptr because the error comes before there is a main window to own the box.
  ExpectBox(program, nullptr, L"Tavorin", L"建立空文档失败。", IDOK,
            L"TAVORIN.CFG cannot be opened");
  const std::optional<DWORD> code = program.WaitExit();
  Check(code && *code != 0, L"the program then ends");
}

int Main(int argc, wchar_t** argv) {
  if (argc != 4) {
    Print(L"usage: tavorin-e2e.exe TAVORIN_EXE WORK_DIR EXAMPLES_DIR");
    // Status 2 tells a wrong call apart from failed checks, which give 1.
    return 2;
  }
  const Paths paths{argv[1], argv[2], argv[3]};
  fs::create_directories(paths.work);
  // The scenarios run one after another, and each ends its program before the next begins; an
  // instance left running would turn the next start into a second start.
  FirstStartAndMainWindow(paths);
  DirectoryDialog(paths);
  ExportAndImport(paths);
  SecondStart(paths);
  StartsWithoutWindow(paths);
  Print(std::to_wstring(passed) + L" passed, " + std::to_wstring(failed) + L" failed");
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tavorin::e2e

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF, as the script that reads them expects
  try {
    return tavorin::e2e::Main(argc, argv);
  } catch (const std::exception& error) {
    // File system errors end up here. The last line keeps the usual form, so its reader sees a
    // failure; the counts reached so far are not printed, though the check lines are already out.
    std::fprintf(stdout, "tavorin-e2e: %s\n0 passed, 1 failed\n", error.what());
    return 1;
  }
}
