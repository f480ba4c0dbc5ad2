// The restore from the window: 选项 → 恢复变量数据库... lists the generations (number, when each
// was replaced, its tags, the command that replaced it); 取消 changes nothing; 恢复 asks first,
// with the check's summary of the generation against TAGNAME.DB, and puts it back, the database
// it replaces becoming the newest generation; No at the question changes nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "base/gbk.h"
#include "e2e/driver.h"
#include "support/gbk_text.h"
#include "support/project_files.h"

namespace tavorin::e2e {
namespace {

constexpr int kRestoreList = 1451;

// The rows of the restore dialog's list.
std::vector<std::wstring> ListRows(HWND dialog) {
  const HWND list = ::GetDlgItem(dialog, kRestoreList);
  std::vector<std::wstring> rows;
  const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring row(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
    ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
    rows.push_back(row);
  }
  return rows;
}

// A row as "N\tTIME\tTAGS\tCOMMAND" with a time of the form 2026-12-31 09:51:25: "N TAGS COMMAND".
std::wstring Shape(const std::wstring& row) {
  const std::size_t first = row.find(L'\t');
  const std::size_t second = row.find(L'\t', first + 1);
  if (first == std::wstring::npos || second == std::wstring::npos) return L"(" + row + L")";
  const std::wstring time = row.substr(first + 1, second - first - 1);
  const bool timed = time.size() == 19 && time[4] == L'-' && time[10] == L' ' && time[13] == L':';
  std::wstring rest = row.substr(second + 1);
  for (wchar_t& c : rest) c = c == L'\t' ? L' ' : c;
  return row.substr(0, first) + (timed ? L" " : L" (no time) ") + rest;
}

// Opens the restore dialog; nullptr when it does not open.
HWND OpenRestoreDialog(const Program& program, HWND main, Call& call) {
  call = Menu(main, kRestoreCommand);
  return WaitForDialog(program.pid(), kRestoreCaption);
}

}  // namespace

void RestoreFromTheDialog(const Paths& paths) {
  BeginScenario(L"restore");
  const fs::path home = Fresh(paths, L"restore");
  const fs::path project = MakeProject(paths, L"工程 戊");
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  // Two imports: the 13 tags, then 12 of them.
  const auto import = [&](const std::wstring& counts, const std::wstring& what) {
    const Call call = Menu(main, kImportCommand);
    ExpectBox(program, main, kWarningCaption, QuestionWithSummary(counts), IDYES, what);
    ExpectQuiet(program, call, main, what);
    return ReadAll(project / L"TAGNAME.DB");
  };
  const std::string thirteen =
      import(L"13个变量（新增13，删除0，修改0，不变0）；未发现问题。", L"the first import");
  std::string csv = ReadAll(project / L"TAGNAME.CSV");
  const std::size_t removed = csv.find("\r\n" + S("操作员,"_gbk));
  if (removed != std::string::npos) csv.erase(removed + 2, csv.find("\r\n", removed + 2) - removed);
  WriteAll(project / L"TAGNAME.CSV", csv);
  const std::string twelve =
      import(L"12个变量（新增0，删除1，修改0，不变12）；未发现问题。", L"the second import");

  // 取消 changes nothing.
  const auto before = Snapshot(project);
  Call cancelled;
  HWND dialog = OpenRestoreDialog(program, main, cancelled);
  if (!Check(dialog != nullptr, L"the restore dialog opens")) return;
  Shot(paths, L"restore-dialog");
  Check(::GetWindow(dialog, GW_OWNER) == main, L"the main window owns the restore dialog");
  CheckEq(ControlText(dialog, 1452) + L"|" + ControlText(dialog, 1453) + L"|" +
              ControlText(dialog, 1454) + L"|" + ControlText(dialog, 1455),
          L"序号|替换时间|变量数|替换它的命令", L"the headings of the list");
  CheckEq(ControlText(dialog, IDOK), L"恢复", L"the restore button");
  CheckEq(ControlText(dialog, IDCANCEL), L"取消", L"the cancel button");
  std::vector<std::wstring> rows = ListRows(dialog);
  std::wstring shapes;
  for (const std::wstring& row : rows) shapes += Shape(row) + L";";
  CheckEq(shapes, L"1 13 导入;2 0 导入;", L"the generations: number, time, tags, command");
  Press(dialog, IDCANCEL);
  Check(WaitGone(dialog), L"取消 closes the dialog");
  ExpectQuiet(program, cancelled, main, L"the restore dialog cancelled");
  Check(Snapshot(project) == before, L"取消 changes no file");

  // 恢复 of generation 1 asks with the summary, then puts the 13 tags back.
  Call restored;
  dialog = OpenRestoreDialog(program, main, restored);
  if (!Check(dialog != nullptr, L"the restore dialog opens again")) return;
  Press(dialog, IDOK);
  WaitForDialog(program.pid(), kWarningCaption);
  Shot(paths, L"restore-question");
  ExpectBox(
      program, main, kWarningCaption,
      QuestionWithSummary(L"13个变量（新增1，删除0，修改0，不变12）；未发现问题。", L"TAGNAME.BAK"),
      IDYES, L"the restore's question");
  ExpectQuiet(program, restored, main, L"the restore");
  Check(ReadAll(project / L"TAGNAME.DB") == thirteen, L"the restore puts the 13 tags back");
  Check(ReadAll(project / L"TAGNAME.BAK") == twelve,
        L"the database it replaced is the newest generation");

  // The restore is listed as what replaced generation 1; No at the question of the oldest changes
  // nothing.
  const auto restored_files = Snapshot(project);
  Call declined;
  dialog = OpenRestoreDialog(program, main, declined);
  if (!Check(dialog != nullptr, L"the restore dialog after the restore")) return;
  shapes.clear();
  for (const std::wstring& row : ListRows(dialog)) shapes += Shape(row) + L";";
  CheckEq(shapes, L"1 12 恢复;2 13 导入;3 0 导入;", L"the generations after the restore");
  ::SendDlgItemMessageW(dialog, kRestoreList, LB_SETCURSEL, 2, 0);
  Press(dialog, IDOK);
  ExpectBox(
      program, main, kWarningCaption,
      QuestionWithSummary(L"0个变量（新增0，删除13，修改0，不变0）；发现问题1处。", L"TAGNAME.B03"),
      IDNO, L"the question of the oldest generation");
  ExpectQuiet(program, declined, main, L"the restore declined");
  Check(Snapshot(project) == restored_files, L"No changes no file");

  // An import whose warning is long: the report dialog, its heading first.
  std::string long_names;
  for (int i = 0; i < 16; ++i) {
    // Every other name too long and cut: rows of one finding next to each other would be one.
    long_names +=
        std::to_string(i) + std::string(i % 2 == 0 ? 40 : 1, 'n') + S(",报警窗口,,,1,999,\r\n"_gbk);
  }
  WriteAll(project / L"TAGNAME.CSV", long_names);
  const Call reported = Menu(main, kImportCommand);
  const HWND question = WaitForDialog(program.pid(), kWarningCaption);
  if (question != nullptr) Press(question, IDYES);
  const HWND report = WaitForDialogWhere(
      program.pid(), [](HWND d) { return ::GetDlgItem(d, kReportText) != nullptr; });
  if (Check(report != nullptr, L"a long warning opens the report dialog")) {
    const std::wstring text = LongText(::GetDlgItem(report, kReportText));
    Check(text.starts_with(L"导入完成：TAGNAME.DB现有16个变量，发现问题8处；"
                           L"原变量数据库保留在TAGNAME.BAK中。\r\n第1行"),
          L"the report opens with its heading (" + text.substr(0, 60) + L")");
    WaitIdle(report);
    Shot(paths, L"import-report");
    Press(report, IDOK);
  }
  ExpectQuiet(program, reported, main, L"the import with a report");

  Menu(main, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
