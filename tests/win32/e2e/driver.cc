/*
 * Keeps the tally of checks, prepares scratch directories and projects, runs the tested program
 * and answers its boxes. Results pass through Check, which updates the shared counters and prints
 * under the name BeginScenario set last; Summary turns the counters into an exit status. A
 * scenario typically prepares its files, starts a Program, sends a command with Menu, answers with
 * ExpectBox and finishes with ExpectQuiet. Menu's flag is set by a callback that needs this thread
 * to process messages, so a caller has to wait through WaitFor or pump messages itself.
 */
#include "e2e/driver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"
#include "support/project_files.h"

namespace tavorin::e2e {
namespace {

int passed = 0;
int failed = 0;
std::wstring scenario;

}  // namespace

void Print(const std::wstring& line) {
  const std::string utf8 = win32::WideToUtf8(line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // Shot asks for a picture through this output, so a line must leave the buffer at once;
  // otherwise its wait would begin before the request could be seen.
  std::fflush(stdout);
}

void BeginScenario(const std::wstring& name) { scenario = name; }

bool Check(bool ok, const std::wstring& what) {
  ++(ok ? passed : failed);
  Print((ok ? L"ok   " : L"FAIL ") + scenario + L": " + what);
  return ok;
}

bool CheckEq(const std::wstring& got, const std::wstring& want, const std::wstring& what) {
  return Check(got == want, what + (got == want ? L"" : L" (got \"" + got + L"\")"));
}

int Summary() {
  Print(std::to_wstring(passed) + L" passed, " + std::to_wstring(failed) + L" failed");
  return failed == 0 ? 0 : 1;
}

std::string ReadAll(const fs::path& path) {
  // A file that cannot be opened reads as an empty string. Binary mode keeps CR LF pairs and GBK
  // bytes as they are.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::pair<std::wstring, std::string>> Snapshot(const fs::path& dir) {
  std::vector<std::pair<std::wstring, std::string>> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    files.emplace_back(entry.path().filename().wstring(), ReadAll(entry.path()));
  }
  // directory_iterator promises no order; sorting lets two snapshots of the same files compare
  // equal.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Gbk(const fs::path& path) { return win32::WideToGbk(path.wstring()).value_or(""); }

fs::path Fresh(const Paths& paths, const std::wstring& name) {
  const fs::path dir = paths.work / name;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  return dir;
}

fs::path MakeProject(const Paths& paths, const std::wstring& name) {
  const fs::path dir = Fresh(paths, name);
  fs::copy_file(paths.examples / L"TAGNAME.CSV", dir / L"TAGNAME.CSV");
  fs::copy_file(paths.examples / L"DEVICE.DRV", dir / L"DEVICE.DRV");
  WriteImportedDatabase(PlatformFileSystem(), Gbk(dir / L"TAGNAME.DB"), {});
  return dir;
}

// A CSV of `count` tags as the export writes it: the example's lines over and over, each tag
// named after its row, with a header row before every run of one type.
std::string ManyTags(const Paths& paths, int count) {
  const std::string example = ReadAll(paths.examples / L"TAGNAME.CSV");
  std::vector<std::string> lines;
  // Each piece keeps its CR LF, so it can be appended unchanged; the example must therefore end
  // with CR LF.
  for (std::size_t begin = 0; begin < example.size();) {
    const std::size_t end = example.find("\r\n", begin) + 2;
    lines.push_back(example.substr(begin, end - begin));
    begin = end;
  }
  const std::string header_start(std::string_view("变量名称,"_gbk));
  std::string csv;
  // The first copy keeps the example's names, which its curves name; the others are numbered.
  bool first = true;
  // Header rows are copied but not counted. With an example of 13 tags, the first pass counts 0 to
  // 12 and leaves the names alone, and the second begins by putting 13 behind the first name. The
  // example needs at least one tag row for the count to advance.
  for (int tags = 0; tags < count; first = false) {
    for (const std::string& line : lines) {
      if (tags == count) break;
      if (line.starts_with(header_start)) {
        csv += line;
        continue;
      }
      const std::size_t comma = line.find(',');
      const std::string number = std::to_string(tags++);
      csv += first ? line : line.substr(0, comma) + number + line.substr(comma);
    }
  }
  return csv;
}

bool Program::Start(const fs::path& directory, const std::wstring& arguments) {
  std::wstring command = L"\"" + exe_.wstring() + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into the command line, so it gets the string's own buffer rather than
  // a constant.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info_)) {
    return false;
  }
  ::WaitForInputIdle(info_.hProcess, kWait);
  return true;
}

HWND Program::WaitForMainWindow() {
  HWND found = nullptr;
  WaitFor([&] {
    for (HWND hwnd : TopLevelWindows(pid())) {
      if (ClassName(hwnd) == kClass) found = hwnd;
    }
    return found != nullptr;
  });
  return found;
}

std::optional<DWORD> Program::WaitExit(DWORD timeout) {
  // Zero is WAIT_OBJECT_0; a timeout or a failed wait gives nullopt, as does a program that was
  // not started. The handle stays open for Kill.
  if (info_.hProcess == nullptr || ::WaitForSingleObject(info_.hProcess, timeout) != 0) {
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void Program::Kill() {
  if (info_.hProcess == nullptr) return;
  if (::WaitForSingleObject(info_.hProcess, 0) != 0) {
    ::TerminateProcess(info_.hProcess, 99);
    ::WaitForSingleObject(info_.hProcess, kWait);
  }
  ::CloseHandle(info_.hThread);
  ::CloseHandle(info_.hProcess);
  info_ = {};
}

// SendMessageCallbackW returns without waiting for the handler, so the caller can answer the boxes
// the command opens; a plain SendMessage would block until they were closed.
Call Menu(HWND main, int id) {
  static std::vector<Call> calls;  // alive until their answers come
  Call call = std::make_shared<bool>(false);
  calls.push_back(call);
  ::SendMessageCallbackW(
      main, WM_COMMAND, MAKEWPARAM(id, 0), 0,
      [](HWND, UINT, ULONG_PTR data, LRESULT) { *reinterpret_cast<bool*>(data) = true; },
      reinterpret_cast<ULONG_PTR>(call.get()));
  return call;
}

void Shot(const Paths& paths, const std::wstring& name) {
  if (::GetEnvironmentVariableW(L"TAVORIN_E2E_SHOTS", nullptr, 0) == 0) return;
  ::Sleep(300);  // let the window system finish painting
  Print(L"shot " + name);
  WaitFor([&] { return fs::exists(paths.work / (name + L".png")); });
}

namespace {

// A box's text without the line breaks that follow full-width punctuation: the program breaks
// long lines there itself, where the box would break them anywhere.
std::wstring Unbroken(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A break between ： and 13 is dropped, for example, while one after a digit or a letter stays
    // and still counts in the comparison.
    if (text[i] == L'\n' && i > 0 &&
        std::wstring_view(L"，；：。、！？）").find(text[i - 1]) != std::wstring_view::npos) {
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

void ExpectBox(const Program& program, HWND owner, const std::wstring& caption,
               const std::wstring& text, int button, const std::wstring& what) {
  const HWND box = WaitForDialog(program.pid(), caption);
  if (!Check(box != nullptr, what + L": a box captioned " + caption)) return;
  const std::wstring shown = MessageText(box);
  CheckEq(Unbroken(shown), Unbroken(text), what + L": its text");
  // No line of the box begins with a number cut from its label.
  bool kept = true;
  for (std::size_t at = shown.find(L'\n'); at != std::wstring::npos;
       at = shown.find(L'\n', at + 1)) {
    // A break at the very end passes, and a line that starts with a digit fails. The raw text is
    // used because Unbroken removes some of the breaks.
    kept &= at + 1 == shown.size() || !(shown[at + 1] >= L'0' && shown[at + 1] <= L'9');
  }
  Check(kept, what + L": every number on the line of its label");
  Check(::GetWindow(box, GW_OWNER) == owner, what + L": its owner");
  Check(HasButton(box, button, L""), what + L": its button " + std::to_wstring(button));
  Press(box, button);
  Check(WaitGone(box), what + L": the box closes");
}

void ExpectQuiet(const Program& program, const Call& call, HWND main, const std::wstring& what) {
  // The windows are listed after this wait, so boxes that belong to the command must be answered
  // before the call.
  Check(WaitFor([&] { return *call; }, 120000), what + L": the command has ended");
  std::wstring others;
  for (HWND hwnd : TopLevelWindows(program.pid())) {
    if (hwnd == main) continue;
    others += L" [" + Text(hwnd) + L": " + MessageText(hwnd) + L"]";
    // The window's text is noted before OK is pressed, and pressing it clears the way for the
    // scenario's next steps.
    Press(hwnd, IDOK);
  }
  Check(others.empty(), what + L": no other window" + others);
}

std::wstring QuestionWithSummary(const std::wstring& counts, const std::wstring& file) {
  return file + L"：" + counts + L"\n" + kOverwriteQuestion;
}

}  // namespace tavorin::e2e
