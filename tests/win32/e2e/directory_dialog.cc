// The directory dialog: its controls, the folder picker, every refusal and its box, a database held
// by another program, Cancel, and the directory it accepts.
#include <windows.h>

#include <string>

#include "base/wide_text.h"
#include "e2e/driver.h"
#include "support/project_files.h"

namespace tavorin::e2e {

// One dialog window serves the browse, refusal, held-database and Cancel steps, so none before
// Cancel may close it. An early return leaves the program running for ~Program to end.
void DirectoryDialog(const Paths& paths) {
  BeginScenario(L"directory dialog");
  const fs::path home = Fresh(paths, L"dialog");
  const fs::path project = MakeProject(paths, L"工程 甲");
  const fs::path empty = Fresh(paths, L"空目录");
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;
  // The start-up directory is fresh, so these are the bytes the program wrote itself at its start.
  // Each step before the final acceptance has to leave them unchanged.
  const std::string config = ReadAll(home / L"TAVORIN.CFG");

  Menu(main, kSetDirectoryCommand);
  HWND dialog = WaitForDialog(program.pid(), kDirectoryCaption);
  if (!Check(dialog != nullptr, L"the dialog opens")) return;
  CheckEq(ControlText(dialog, kDirectoryEdit), std::wstring(L"C:\\新工程"),
          L"the edit holds the directory");
  CheckEq(ControlText(dialog, kBrowseButton), std::wstring(L"浏览"), L"Browse button");
  CheckEq(ControlText(dialog, IDOK), std::wstring(L"确定"), L"OK button");
  CheckEq(ControlText(dialog, IDCANCEL), std::wstring(L"取消"), L"Cancel button");
  bool group = false;
  for (const Control& control : Controls(dialog)) group |= control.text == L"应用程序目录";
  Check(group, L"the group box 应用程序目录");
  Shot(paths, L"directory-dialog");

  // Browse opens the shell's folder picker, titled 选择应用程序目录, at the edit's directory,
  // however deep and though never browsed before in this run, or at its nearest existing parent;
  // accepting the folder it shows gives that directory. Cancel keeps the edit's text. (Windows
  // accepts the folder shown with 确定 alone; wine's picker wants a name in its edit for that,
  // and "." names the folder shown on both.)
  const fs::path deep = project / L"一层" / L"二层" / L"三层" / L"四层";
  fs::create_directories(deep);
  // Types a directory into the edit, opens the picker, ends it with the given button and compares
  // the edit's text with want. It captures dialog by reference and needs that dialog open.
  const auto browse = [&](const std::wstring& edit, int button, const std::wstring& want,
                          const std::wstring& what) {
    SetEditText(dialog, kDirectoryEdit, edit);
    Press(dialog, kBrowseButton);
    // The directory dialog stays open in the same process and would match a plain search for a
    // dialog, so it is excluded by its handle.
    const HWND picker =
        WaitForDialogWhere(program.pid(), [&](HWND other) { return other != dialog; });
    if (!Check(picker != nullptr, what + L": Browse opens the folder picker")) return;
    bool titled = Text(picker) == L"选择应用程序目录";
    for (const Control& control : Controls(picker)) titled |= control.text == L"选择应用程序目录";
    Check(titled, what + L": the picker shows 选择应用程序目录");
    if (button == IDOK) {
      const HWND name = FindEdit(picker, L"");
      if (!Check(name != nullptr, what + L": the picker's edit")) return;
      ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"."));
    }
    Press(picker, button);
    Check(WaitGone(picker), what + L": the picker closes");
    // The picker may be gone before its result has reached the edit, so the dialog is given time
    // to settle before the text is read.
    WaitIdle(dialog);
    CheckEq(ControlText(dialog, kDirectoryEdit), want, what + L": the edit's text");
  };
  browse(deep.wstring(), IDOK, deep.wstring(), L"the folder shown, a deep directory");
  Shot(paths, L"folder-picker-returned");
  browse((project / L"不存在" / L"更深").wstring(), IDOK, project.wstring(),
         L"the folder shown, a directory that does not exist");
  browse(L"C:\\新工程", IDCANCEL, L"C:\\新工程", L"Cancel");

  struct Refusal {
    std::wstring text;
    std::wstring caption;
    std::wstring message;
    std::wstring what;
    std::string message_gbk = {};  // when given, the message's bytes in code page 936
  };
  // The length message, with its full-width quotation marks: “ is A1 B0, ” A1 B1, 。 A1 A3.
  const std::string length_message =
      "\xa1\xb0\xc7\xeb\xcc\xee\xc8\xeb\xb2\xbb\xb6\xe0\xd3\xda"
      "255\xb8\xf6\xb5\xc4\xd7\xd6\xb7\xfb\xa1\xa3\xa1\xb1";
  // The third entry shows that the limit counts bytes: 130 copies of 长 are 130 characters but 260
  // bytes in GBK, over 255 even without the path in front. The fourth holds U+1F600, which GBK
  // cannot encode.
  const Refusal refusals[] = {
      {(paths.work / L"不存在").wstring(), kErrorCaption, L"应用程序目录不存在!", L"missing"},
      {empty.wstring(), kErrorCaption, L"此目录下没有变量数据库文件(TAGNAME.DB)!", L"no database"},
      {empty.wstring() + L"\\" + std::wstring(130, L'长'), kProgramCaption,
       L"“请填入不多于255个的字符。”", L"256 bytes or more", length_message},
      {L"C:\\\U0001F600", kErrorCaption, L"应用程序目录名含有无法用GBK表示的字符!", L"not GBK"},
  };
  for (const Refusal& refusal : refusals) {
    SetEditText(dialog, kDirectoryEdit, refusal.text);
    Press(dialog, IDOK);
    // One picture of a refusal is enough, so the first entry is recognised by its address. The
    // picture has to come before ExpectBox, which closes the box.
    if (&refusal == &refusals[0]) {
      WaitForDialog(program.pid(), refusal.caption);
      Shot(paths, L"directory-refused");
    }
    if (!refusal.message_gbk.empty()) {
      const HWND box = WaitForDialog(program.pid(), refusal.caption);
      // A missing box, or a text that GBK cannot hold, gives an empty string here, which cannot
      // equal the non-empty expected bytes.
      const std::string shown =
          box != nullptr ? win32::WideToGbk(MessageText(box)).value_or("") : "";
      Check(shown == refusal.message_gbk,
            L"refused, " + refusal.what + L": the message's GBK bytes, quotation marks included");
    }
    ExpectBox(program, dialog, refusal.caption, refusal.message, IDOK, L"refused, " + refusal.what);
    Check(::IsWindow(dialog) && ::IsWindowVisible(dialog),
          L"refused, " + refusal.what + L": the dialog stays open");
    // Starting from 1 and 0 makes the check below fail if the edit never fills the values in, as
    // start must come back as 0.
    DWORD start = 1;
    DWORD end = 0;
    WaitIdle(dialog);
    ::SendMessageW(::GetDlgItem(dialog, kDirectoryEdit), EM_GETSEL,
                   reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The length is in UTF-16 units: the refused text with U+1F600 has 3 + 2 = 5, its last
    // character being a surrogate pair.
    const DWORD length = static_cast<DWORD>(ControlText(dialog, kDirectoryEdit).size());
    Check(start == 0 && end == length, L"refused, " + refusal.what + L": the text is selected");
  }
  Check(!fs::exists(empty / L"TAGNAME.DB"), L"the check creates no TAGNAME.DB");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"refusals leave TAVORIN.CFG as it was");

  // TAGNAME.DB held by another program that shares nothing: the file-error box, owned by the
  // dialog, which stays open.
  {
    // The driver plays the other program. A share mode of 0 makes another open for reading or
    // writing fail with a sharing violation until the handle is closed, which has to happen before
    // the project is accepted below.
    const HANDLE held = ::CreateFileW((project / L"TAGNAME.DB").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(held != INVALID_HANDLE_VALUE, L"another program holds TAGNAME.DB");
    SetEditText(dialog, kDirectoryEdit, project.wstring());
    Press(dialog, IDOK);
    const HWND box = WaitForDialog(program.pid(), kProgramCaption);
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

  // A directory that would be accepted is typed first, so an unchanged TAVORIN.CFG shows that
  // Cancel discarded it.
  SetEditText(dialog, kDirectoryEdit, project.wstring());
  Press(dialog, IDCANCEL);
  Check(WaitGone(dialog), L"Cancel closes the dialog");
  Check(ReadAll(home / L"TAVORIN.CFG") == config, L"Cancel leaves TAVORIN.CFG as it was");

  Menu(main, kSetDirectoryCommand);
  dialog = WaitForDialog(program.pid(), kDirectoryCaption);
  if (!Check(dialog != nullptr, L"the dialog opens again")) return;
  CheckEq(ControlText(dialog, kDirectoryEdit), std::wstring(L"C:\\新工程"),
          L"Cancel kept the directory");
  // The backslash is added to see it removed: the expected file is built from project, which has
  // none.
  SetEditText(dialog, kDirectoryEdit, project.wstring() + L"\\");
  Press(dialog, IDOK);
  Check(WaitGone(dialog), L"a directory with a database is accepted");
  Check(ReadAll(home / L"TAVORIN.CFG") == ConfigFileBytes(Gbk(project)),
        L"TAVORIN.CFG holds the directory without its trailing backslash");

  // The accepted directory is the project directory now.
  const std::string before = ReadAll(project / L"TAGNAME.DB");
  // With the old, missing directory this command would stop at an error box, so reaching the
  // question shows that the new one is in use. All 13 tags of the CSV count as added because
  // MakeProject's database holds no user tags.
  const Call declined = Menu(main, kImportCommand);
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增13，删除0，修改0，不变0）；未发现问题。"), IDNO,
            L"import answered No");
  ExpectQuiet(program, declined, main, L"import answered No");
  Check(ReadAll(project / L"TAGNAME.DB") == before, L"No leaves TAGNAME.DB unchanged");
  Menu(main, kExitCommand);
  program.WaitExit();
}

}  // namespace tavorin::e2e
