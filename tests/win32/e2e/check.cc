// The check through the menu: its summary above the import's question, its report in the report
// dialog (read-only, resizable, within the work area), the report saved as a GBK file, and every
// file of the project left as it was.
#include <windows.h>

#include <string>
#include <string_view>

#include "base/gbk.h"
#include "base/wide_text.h"
#include "e2e/driver.h"
#include "support/gbk_text.h"
#include "support/project_files.h"

namespace tavorin::e2e {
namespace {

// Replaces the first `from` in `bytes` by `to`.
void ReplaceBytes(std::string& bytes, std::string_view from, std::string_view to) {
  // When the text is not found the bytes stay as they are; the lost edit then shows in the counts
  // that the scenario expects later.
  const std::size_t at = bytes.find(from);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
}

}  // namespace

// Runs one program through the whole scenario, where each step builds on the last: the import
// fills the database, the CSV is then edited so that the two differ, and the check reports that
// difference. The import has to come before the edits, since the report compares the CSV with what
// the database holds.
void CheckAndReport(const Paths& paths) {
  BeginScenario(L"check");
  const fs::path home = Fresh(paths, L"check");
  const fs::path project = MakeProject(paths, L"工程 丙");
  const fs::path saved = Fresh(paths, L"check-saved");
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  const Call first_import = Menu(main, kImportCommand);
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增13，删除0，修改0，不变0）；未发现问题。"), IDYES,
            L"the first import");
  ExpectQuiet(program, first_import, main, L"the first import");

  // An engineer's edits: a description, a row deleted, a row pasted twice.
  std::string csv = ReadAll(project / L"TAGNAME.CSV");
  // This description belongs to row 2, the row that is copied further down, so the copy carries
  // the new text too.
  ReplaceBytes(csv, "全部设备自检完成"_gbk, "全部设备已自检"_gbk);
  // The leading line end and the trailing comma tie the match to a whole first cell, so the same
  // word inside a description or at the start of a longer name is not taken.
  const std::size_t removed = csv.find("\r\n" + S("操作员,"_gbk));
  // Erases the row and its own line end, and keeps the line end before it. With `removed` at 100
  // and the row's CR at 130, 30 bytes go, from 102 to 131.
  if (removed != std::string::npos) csv.erase(removed + 2, csv.find("\r\n", removed + 2) - removed);
  // The row after the header line, copied with its line end to the end of the file; the report
  // counts the copy as row 23.
  const std::size_t second = csv.find("\r\n") + 2;
  csv += csv.substr(second, csv.find("\r\n", second) + 2 - second);
  WriteAll(project / L"TAGNAME.CSV", csv);
  // The file still has 13 tags, as one row went and one came: 1 added + 1 modified + 11 unchanged.
  // The database's 13 are 1 deleted + 1 modified + 11 unchanged. The one problem is the repeated
  // name.
  const std::wstring counts = L"13个变量（新增1，删除1，修改1，不变11）；发现问题1处。";

  const Call declined = Menu(main, kImportCommand);
  // Waits for the question before the screenshot, because ExpectBox answers it.
  WaitForDialog(program.pid(), kWarningCaption);
  Shot(paths, L"import-question-summary");
  // Answering No keeps the database of the first import, so the check below must arrive at the
  // same counts.
  ExpectBox(program, main, kWarningCaption, QuestionWithSummary(counts), IDNO,
            L"the question with the summary");
  ExpectQuiet(program, declined, main, L"the question with the summary");

  // Taken after the edits and the declined import, so that any difference found later comes from
  // the check or from saving its report.
  const auto before = Snapshot(project);
  const Call check = Menu(main, kCheckCommand);
  const HWND dialog = WaitForDialog(program.pid(), kCheckCaption);
  if (!Check(dialog != nullptr, L"the report dialog opens")) return;
  Shot(paths, L"check-report");
  const HWND edit = ::GetDlgItem(dialog, kReportText);
  const std::wstring report = LongText(edit);
  // Eight IDs change because the deleted tag was the fifth: it had 105, and the eight behind it
  // move from 106-113 to 105-112. A new ID alone does not make a tag modified, so those eight are
  // among the 11 unchanged. The deleted tag has no row number, as it is no longer in the CSV.
  CheckEq(report,
          L"发现问题1处：\r\n"
          L"  第23行的变量名“系统就绪”与第2行重复。\r\n"
          L"新增1个变量：\r\n"
          L"  第23行：系统就绪 (内存离散)\r\n"
          L"删除1个变量：\r\n"
          L"  操作员 (内存信息)\r\n"
          L"修改1个变量：\r\n"
          L"  第2行：系统就绪 (内存离散)\r\n"
          L"    变量描述：全部设备自检完成 → 全部设备已自检\r\n"
          L"有8个变量的ID将改变(导入按行的顺序从101起重新编号)。\r\n"
          L"TAGNAME.CSV按GBK编码读取。\r\n"
          L"TAGNAME.CSV：" +
              counts,
          L"the report");
  const LONG edit_style = ::GetWindowLongW(edit, GWL_STYLE);
  Check((edit_style & ES_READONLY) && (edit_style & ES_MULTILINE), L"a read-only multi-line edit");
  Check((::GetWindowLongW(dialog, GWL_STYLE) & WS_THICKFRAME) != 0, L"the dialog can be resized");
  RECT window{};
  RECT area{};
  ::GetWindowRect(dialog, &window);
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Both rectangles are in screen coordinates; the edges may touch. SPI_GETWORKAREA gives the
  // primary monitor's area without the taskbar.
  Check(window.left >= area.left && window.top >= area.top && window.right <= area.right &&
            window.bottom <= area.bottom,
        L"the dialog lies within the work area");
  Check(::GetWindow(dialog, GW_OWNER) == main, L"the main window owns the dialog");
  CheckEq(ControlText(dialog, kReportSave), L"保存(&S)...", L"the save button");
  CheckEq(ControlText(dialog, IDOK), L"确定", L"the OK button");

  // Save: the file dialog proposes TAGNAME检查报告.txt; the report is written there as GBK.
  Press(dialog, kReportSave);
  // The report dialog is still open, so the wait has to pass over it or it would find that one
  // again.
  const HWND picker =
      WaitForDialogWhere(program.pid(), [&](HWND other) { return other != dialog; });
  if (Check(picker != nullptr, L"Save opens the file dialog")) {
    const HWND name = FindEdit(picker, L"TAGNAME检查报告.txt");
    if (Check(name != nullptr, L"the file dialog proposes TAGNAME检查报告.txt")) {
      // A full path replaces the proposed name and sends the report to a directory outside the
      // project; saved inside it, the file would break the snapshot comparison below.
      const fs::path target = saved / L"报告.txt";
      ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
      Press(picker, IDOK);
      Check(WaitGone(picker), L"the file dialog closes");
      Check(WaitFor([&] { return fs::exists(target); }), L"the report is saved");
      // If the report could not be converted to GBK, "-" stands in for it and the comparison
      // fails.
      Check(ReadAll(target) == win32::WideToGbk(report).value_or("-"),
            L"the saved report: its GBK bytes, CR LF line ends");
    } else {
      // Closes the file dialog on this path too, so that the report dialog beneath it can take its
      // OK.
      Press(picker, IDCANCEL);
    }
  }
  Press(dialog, IDOK);
  Check(WaitGone(dialog), L"OK closes the report");
  ExpectQuiet(program, check, main, L"the check");
  Check(Snapshot(project) == before, L"the check leaves every file of the project as it was");

  // The workbook's check, beside the CSV file's: a workbook just exported agrees with the
  // database, and the check changes no file.
  const Call exported = Menu(main, kExportWorkbookCommand);
  ExpectQuiet(program, exported, main, L"the workbook's export");
  // A new snapshot is needed, because the export has just added TAGNAME.XLSX to the project.
  const auto with_workbook = Snapshot(project);
  const Call workbook_check = Menu(main, kCheckWorkbookCommand);
  const HWND workbook_dialog = WaitForDialog(program.pid(), L"检查EXCEL工作簿(TAGNAME.XLSX)");
  if (Check(workbook_dialog != nullptr, L"the workbook's check: its report")) {
    // The edited CSV with its repeated name is still in the project, so a report without problems
    // shows that this check reads the workbook and not the CSV.
    CheckEq(LongText(::GetDlgItem(workbook_dialog, kReportText)),
            L"TAGNAME.XLSX：13个变量（新增0，删除0，修改0，不变13）；未发现问题。",
            L"the workbook's check: the report");
    Check(::GetWindow(workbook_dialog, GW_OWNER) == main,
          L"the workbook's check: the main window owns the report");
    Press(workbook_dialog, IDOK);
    Check(WaitGone(workbook_dialog), L"the workbook's check: OK closes the report");
  }
  ExpectQuiet(program, workbook_check, main, L"the workbook's check");
  Check(Snapshot(project) == with_workbook,
        L"the workbook's check leaves every file of the project as it was");
  Menu(main, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
