// The end-to-end driver's side of Tavorin.exe: its checks (one printed line each), the program
// started in a start-up directory, the projects it works on, and the steps that every scenario
// takes with it (menu commands, message boxes, screenshots). The scenarios are at the end, one
// file each.
#ifndef TAVORIN_TESTS_WIN32_E2E_DRIVER_H_
#define TAVORIN_TESTS_WIN32_E2E_DRIVER_H_

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/windows.h"

namespace tavorin::e2e {

namespace fs = std::filesystem;

// What the program shows.
inline constexpr wchar_t kClass[] = L"Brelvantock Tavorin Class";
inline constexpr wchar_t kTitle[] = L"Brelvantock实用程序：变量数据库转换";
inline constexpr wchar_t kErrorCaption[] = L"错误信息";
inline constexpr wchar_t kWarningCaption[] = L"警告";
inline constexpr wchar_t kProgramCaption[] = L"Tavorin";  // file errors and the edit's limit
inline constexpr wchar_t kDirectoryCaption[] = L"设置应用程序目录";
inline constexpr wchar_t kOverwriteQuestion[] = L"本数据转换将覆盖系统原有变量数据库，是否继续?";
inline constexpr wchar_t kCheckCaption[] = L"检查EXCEL文件(TAGNAME.CSV)";
inline constexpr wchar_t kRestoreCaption[] = L"恢复变量数据库";

// The numbers of its menu commands and of the controls of its dialogs.
inline constexpr int kSetDirectoryCommand = 32774;
inline constexpr int kExportCommand = 32775;
inline constexpr int kImportCommand = 32771;
inline constexpr int kExportWorkbookCommand = 32776;
inline constexpr int kImportWorkbookCommand = 32777;
inline constexpr int kCheckCommand = 32778;
inline constexpr int kCheckWorkbookCommand = 32779;
inline constexpr int kMergeCommand = 32780;
inline constexpr int kMergeWorkbookCommand = 32781;
inline constexpr int kMergeOption = 1413;  // the check box of the merge's question
inline constexpr int kRestoreCommand = 32782;
inline constexpr int kAboutCommand = 57664;
inline constexpr int kExitCommand = 57665;
inline constexpr int kDirectoryEdit = 1224;
inline constexpr int kBrowseButton = 3;
inline constexpr int kAboutText = 1001;
inline constexpr int kAboutVersion = 1002;
inline constexpr int kReportText = 1401;
inline constexpr int kReportSave = 1402;
inline constexpr int kProgressFourthLine = 1579;  // the progress window's counter
// The blank entry of the menu, and commands of the standard accelerators, which change nothing.
inline constexpr int kBlankCommand = 1;
inline constexpr int kFileNewCommand = 57600;
inline constexpr int kFileOpenCommand = 57601;
inline constexpr int kFileSaveCommand = 57603;
inline constexpr int kEditCutCommand = 57635;
inline constexpr int kNextPaneCommand = 57680;

// The import's question with the check's summary of `file` above it: `file` + ": " + `counts`.
std::wstring QuestionWithSummary(const std::wstring& counts,
                                 const std::wstring& file = L"TAGNAME.CSV");

// Prints a line of the driver's output, in UTF-8.
void Print(const std::wstring& line);
// Names the scenario that the following checks belong to.
void BeginScenario(const std::wstring& name);
// Counts and prints one check; gives `ok` back.
bool Check(bool ok, const std::wstring& what);
bool CheckEq(const std::wstring& got, const std::wstring& want, const std::wstring& what);
// Prints "N passed, N failed" and gives the exit status of the driver.
int Summary();

struct Paths {
  fs::path exe;
  fs::path work;
  fs::path examples;
};

std::string ReadAll(const fs::path& path);
void WriteAll(const fs::path& path, const std::string& bytes);
// Every file of a directory with its bytes, in the order of their names.
std::vector<std::pair<std::wstring, std::string>> Snapshot(const fs::path& dir);
// The GBK form of a path, as the program spells it.
std::string Gbk(const fs::path& path);
// A fresh directory of the work directory.
fs::path Fresh(const Paths& paths, const std::wstring& name);
// A project: the example's CSV and device table, and a fresh database with no user tags.
fs::path MakeProject(const Paths& paths, const std::wstring& name);

// A CSV of `count` tags as the export writes it: the example's lines over and over, each tag
// named after its row, with a header row before every run of one type.
std::string ManyTags(const Paths& paths, int count);

// The program, started in a start-up directory; ended when the scenario is over.
class Program {
 public:
  explicit Program(const fs::path& exe) : exe_(exe) {}
  ~Program() { Kill(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Start(const fs::path& directory, const std::wstring& arguments = L"");
  // The main window of this process, once it is shown.
  HWND WaitForMainWindow();
  // The exit code, or nullopt when the program is still running after `timeout` ms.
  std::optional<DWORD> WaitExit(DWORD timeout = kWait);
  void Kill();

  DWORD pid() const { return info_.dwProcessId; }

 private:
  fs::path exe_;
  PROCESS_INFORMATION info_{};
};

// A menu command on its way: true once its handler has returned.
using Call = std::shared_ptr<bool>;

// Chooses a menu command. The answer comes back when the command has ended, as a callback that
// WaitFor's message pump delivers.
Call Menu(HWND main, int id);

// With TAVORIN_E2E_SHOTS set, asks run-e2e.sh for a screenshot and waits until it is taken.
void Shot(const Paths& paths, const std::wstring& name);

// Expects a message box of the program with its caption, text and button; presses the button.
void ExpectBox(const Program& program, HWND owner, const std::wstring& caption,
               const std::wstring& text, int button, const std::wstring& what);

// The command ran to its end without a box or window that nobody expected.
void ExpectQuiet(const Program& program, const Call& call, HWND main, const std::wstring& what);

// The scenarios, in the order the driver runs them.
void FirstStartAndMainWindow(const Paths& paths);
void VersionResources(const Paths& paths);
void DirectoryDialog(const Paths& paths);
void ExportAndImport(const Paths& paths);
void CheckAndReport(const Paths& paths);
void MergeImport(const Paths& paths);
void RestoreFromTheDialog(const Paths& paths);
void SecondStart(const Paths& paths);
void StartsWithoutWindow(const Paths& paths);
void LongConversions(const Paths& paths);
// Run on a desktop of 1024×600, and at 150 %, each on its own.
void ReportOnASmallScreen(const Paths& paths);
void DialogsAt150Percent(const Paths& paths);
// Not a test: times the window's import against the console program's.
void BenchImport(const Paths& paths);

}  // namespace tavorin::e2e

#endif  // TAVORIN_TESTS_WIN32_E2E_DRIVER_H_
