// The report dialog of a long warning on a small screen.
#include <windows.h>

#include <string>

#include "base/gbk.h"
#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {
// On a 1024×600 desktop: an import's warning of 200 findings in the report dialog, whole on
// the screen.
void ReportOnASmallScreen(const Paths& paths) {
  BeginScenario(L"report dialog");
  const fs::path home = Fresh(paths, L"report");
  const fs::path project = MakeProject(paths, L"工程 丁");
  std::string csv;
  for (int i = 0; i < 400; ++i) {
    // Every other name too long and cut, each still its own: the number first. Rows of one
    // finding next to each other would be one finding.
    csv += std::to_string(i) + std::string(i % 2 == 0 ? 40 : 1, 'n') +
           ",报警窗口,,,1,999,\r\n"_gbk.data();
  }
  WriteAll(project / L"TAGNAME.CSV", csv);
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  const Call import = Menu(main, kImportCommand);
  const HWND question = WaitForDialog(program.pid(), kWarningCaption);
  if (question != nullptr) Press(question, IDYES);
  const HWND report = WaitForDialogWhere(
      program.pid(), [](HWND dialog) { return ::GetDlgItem(dialog, kReportText) != nullptr; });
  if (!Check(report != nullptr, L"the warning opens the report dialog")) return;
  RECT screen{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  RECT window{};
  ::GetWindowRect(report, &window);
  Check(screen.right - screen.left == 1024 && screen.bottom - screen.top <= 600,
        L"the desktop is 1024×600");
  Check(window.left >= screen.left && window.top >= screen.top && window.right <= screen.right &&
            window.bottom <= screen.bottom,
        L"the dialog lies whole inside the work area");
  RECT ok{};
  ::GetWindowRect(::GetDlgItem(report, IDOK), &ok);
  Check(ok.bottom <= window.bottom && ok.bottom <= screen.bottom, L"its OK button is on screen");
  CheckEq(Text(report), kWarningCaption, L"its caption");
  // Every finding is in the edit: read it whole.
  const std::wstring text = LongText(::GetDlgItem(report, kReportText));
  // The heading first: done, the tags, the findings, where the previous database is kept.
  Check(text.starts_with(L"导入完成：TAGNAME.DB现有400个变量，发现问题200处；"
                         L"原变量数据库保留在TAGNAME.BAK中。\r\n"
                         L"第1行的“变量名称”超出字段长度，已截断。\r\n") &&
            text.ends_with(L"第399行的“变量名称”超出字段长度，已截断。"),
        L"the edit holds the heading and all 200 findings");
  WaitIdle(report);
  Shot(paths, L"report-dialog");
  // 保存 proposes the report's name in the check's form.
  Press(report, kReportSave);
  const HWND picker =
      WaitForDialogWhere(program.pid(), [&](HWND other) { return other != report; });
  if (Check(picker != nullptr, L"保存 opens the file dialog")) {
    Check(FindEdit(picker, L"TAGNAME导入报告.txt") != nullptr,
          L"the file dialog proposes TAGNAME导入报告.txt");
    Press(picker, IDCANCEL);
    Check(WaitGone(picker), L"the file dialog closes");
  }
  Press(report, IDOK);
  ExpectQuiet(program, import, main, L"after the report");
  Menu(main, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
