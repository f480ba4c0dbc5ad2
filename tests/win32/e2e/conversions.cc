// The import and the export through the menu: the question before the database is overwritten,
// the previous database kept as TAGNAME.BAK, the example written back byte for byte, the same
// through the workbook, a CSV held by another program, a project whose lock another conversion
// holds, an import without tag rows, and a bare project.
#include <windows.h>

#include <memory>
#include <string>

#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {

void ExportAndImport(const Paths& paths) {
  BeginScenario(L"conversions");
  const fs::path home = Fresh(paths, L"conversions");
  const fs::path project = MakeProject(paths, L"工程 乙");
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  const std::string example = ReadAll(paths.examples / L"TAGNAME.CSV");
  const std::string fresh_database = ReadAll(project / L"TAGNAME.DB");

  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  const Call accepted = Menu(main, kImportCommand);
  WaitForDialog(program.pid(), kWarningCaption);
  Shot(paths, L"import-question");
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增13，删除0，修改0，不变0）；未发现问题。"), IDYES,
            L"import answered Yes");
  ExpectQuiet(program, accepted, main, L"import answered Yes");
  const std::string imported = ReadAll(project / L"TAGNAME.DB");
  Check(imported.size() > fresh_database.size(), L"Yes fills TAGNAME.DB with the CSV's tags");
  Check(ReadAll(project / L"TAGNAME.BAK") == fresh_database,
        L"the previous database is kept as TAGNAME.BAK");
  std::wstring listed;
  for (const auto& [name, bytes] : Snapshot(project)) listed += L" " + name;
  CheckEq(listed, L" DEVICE.DRV TAGNAME.BAK TAGNAME.CSV TAGNAME.DB TAGNAME.GEN",
          L"no temporary or lock file left");

  fs::remove(project / L"TAGNAME.CSV");
  const Call export_call = Menu(main, kExportCommand);
  ExpectQuiet(program, export_call, main, L"export");
  const std::string exported = ReadAll(project / L"TAGNAME.CSV");
  Check(!exported.empty() && exported == example,
        L"export writes TAGNAME.CSV, the example's rows byte for byte");

  // The workbook: missing, then exported, then imported back to the same database.
  const Call no_workbook = Menu(main, kImportWorkbookCommand);
  ExpectBox(program, main, kErrorCaption, L"EXCEL工作簿(TAGNAME.XLSX)不存在!", IDOK,
            L"workbook import without TAGNAME.XLSX");
  ExpectQuiet(program, no_workbook, main, L"workbook import without TAGNAME.XLSX");
  const Call workbook_export = Menu(main, kExportWorkbookCommand);
  ExpectQuiet(program, workbook_export, main, L"workbook export");
  Check(ReadAll(project / L"TAGNAME.XLSX").substr(0, 2) == "PK",
        L"the workbook export writes TAGNAME.XLSX");
  const Call workbook_import = Menu(main, kImportWorkbookCommand);
  // The check's summary of the workbook stands above its question.
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增0，删除0，修改0，不变13）；未发现问题。",
                                L"TAGNAME.XLSX"),
            IDYES, L"workbook import answered Yes");
  ExpectQuiet(program, workbook_import, main, L"workbook import");
  Check(ReadAll(project / L"TAGNAME.DB") == imported,
        L"the workbook imports back to the database the CSV gave");

  const Call declined_again = Menu(main, kImportCommand);
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增0，删除0，修改0，不变13）；未发现问题。"), IDNO,
            L"import answered No");
  ExpectQuiet(program, declined_again, main, L"import answered No");
  Check(ReadAll(project / L"TAGNAME.DB") == imported, L"No leaves TAGNAME.DB unchanged");

  // Another program holds TAGNAME.CSV open and shares nothing: the export ends in the file-error
  // box, and its progress window is gone.
  {
    const HANDLE held = ::CreateFileW((project / L"TAGNAME.CSV").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(held != INVALID_HANDLE_VALUE, L"another program holds TAGNAME.CSV");
    const Call failing = Menu(main, kExportCommand);
    const HWND box = WaitForDialog(program.pid(), kProgramCaption);
    if (Check(box != nullptr, L"held CSV: the file-error box")) {
      const std::wstring text = MessageText(box);
      Check(text.find(L"TAGNAME.CSV") != std::wstring::npos &&
                (text.find(L"共享违例") != std::wstring::npos ||
                 text.find(L"存取被拒绝") != std::wstring::npos),
            L"held CSV: the cause and the path (" + text + L")");
      Press(box, IDOK);
    }
    ExpectQuiet(program, failing, main, L"held CSV");
    ::CloseHandle(held);
    Check(ReadAll(project / L"TAGNAME.CSV") == example, L"held CSV: the file keeps its rows");
  }

  // Another conversion of the project holds its lock (here this program, as tavorin-cli.exe would):
  // both commands refuse at once and change nothing.
  {
    const std::unique_ptr<FileLock> lock = PlatformFileSystem().Lock(Gbk(project / L"TAGNAME.LCK"));
    Check(lock != nullptr, L"another conversion holds the project's lock");
    for (const int command : {kExportCommand, kImportCommand}) {
      const Call refused = Menu(main, command);
      ExpectBox(program, main, kErrorCaption,
                L"另一个数据转换正在此应用程序目录中进行，请等它结束后再试!", IDOK,
                L"locked project, command " + std::to_wstring(command));
      ExpectQuiet(program, refused, main, L"locked project");
    }
    Check(ReadAll(project / L"TAGNAME.DB") == imported, L"locked project: TAGNAME.DB unchanged");
    Check(ReadAll(project / L"TAGNAME.CSV") == example, L"locked project: TAGNAME.CSV unchanged");
  }

  // An import of a CSV without tag rows over the database of tags: the question says in words
  // that every tag will be removed, and the warning says where they are kept.
  WriteAll(project / L"TAGNAME.CSV", "");
  const Call emptied = Menu(main, kImportCommand);
  ExpectBox(program, main, kWarningCaption,
            L"本次导入将删除变量数据库中的全部13个变量，新的变量数据库不含任何变量。\n" +
                QuestionWithSummary(L"0个变量（新增0，删除13，修改0，不变0）；发现问题1处。"),
            IDYES, L"import of an empty CSV");
  const HWND warning = WaitForDialog(program.pid(), kWarningCaption);
  if (Check(warning != nullptr, L"import of an empty CSV: the warning")) {
    const std::wstring text = MessageText(warning);
    Check(text.find(L"TAGNAME.CSV中没有变量行") != std::wstring::npos &&
              text.find(L"TAGNAME.BAK") != std::wstring::npos,
          L"import of an empty CSV: the warning names the backup (" + text + L")");
    Press(warning, IDOK);
  }
  ExpectQuiet(program, emptied, main, L"import of an empty CSV");
  Check(ReadAll(project / L"TAGNAME.BAK") == imported,
        L"import of an empty CSV: the tags are in TAGNAME.BAK");

  // A project directory without its files.
  const fs::path bare = Fresh(paths, L"bare");
  program.Kill();
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(bare)));
  program.Start(home);
  const HWND again = program.WaitForMainWindow();
  if (!Check(again != nullptr, L"main window, bare project")) return;
  Menu(again, kExportCommand);
  ExpectBox(program, again, kErrorCaption, L"变量数据库文件(TAGNAME.DB)不存在!", IDOK,
            L"export, no database");
  const Call import = Menu(again, kImportCommand);
  ExpectBox(program, again, kErrorCaption, L"EXCEL文件(TAGNAME.CSV)不存在!", IDOK,
            L"import, no CSV");
  Menu(again, kCheckCommand);
  ExpectBox(program, again, kErrorCaption, L"EXCEL文件(TAGNAME.CSV)不存在!", IDOK,
            L"check, no CSV");
  ExpectQuiet(program, import, again, L"after the errors");
  Menu(again, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
