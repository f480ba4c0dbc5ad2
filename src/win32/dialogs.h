// The modal dialogs of Tavorin.exe, each one function over DialogBoxParamW: it takes its data,
// runs the dialog and returns the result.
#ifndef TAVORIN_WIN32_DIALOGS_H_
#define TAVORIN_WIN32_DIALOGS_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/file_services.h"

namespace tavorin::win32 {

// The About box (resource 100), its icon at AboutIconSize of the display's dots per inch.
void RunAboutBox(HWND owner);
int AboutIconSize(int dpi);

// The project-directory dialog (resource 214), its edit filled with `directory`. OK accepts only
// an existing directory with a valid TAGNAME.DB, and saves it in TAVORIN.CFG of
// `startup_directory` before the dialog closes; the accepted directory is returned, without its
// trailing backslash. nullopt when the dialog was cancelled: nothing changed then.
std::optional<std::string> RunProjectDirDialog(HWND owner, FileSystem& fs,
                                               std::string_view startup_directory,
                                               std::string_view directory);

// The question of `gbk_text` (caption 警告, question icon) with a check box of `gbk_option`
// below it, set from `checked` and read back into it; the buttons Yes and No (IDYES and IDNO, No
// the default, Escape and closing the box No). True for Yes.
bool RunQuestionWithOption(HWND owner, std::string_view gbk_text, std::string_view gbk_option,
                           bool& checked);

// The shell's folder picker, titled `gbk_title`: that of Windows Vista and later, for file-system
// folders only; where it is missing, the older one with its tree (the desktop as the root,
// `gbk_title` above the tree and the selected folder's path below it). It opens at `start` when
// that directory exists, else at its nearest existing parent (without one, where the shell
// chooses); OK without a choice gives the folder it shows. The chosen folder's path, or nullopt
// when the user cancelled or the folder has no file-system path.
std::optional<std::wstring> BrowseForFolder(HWND owner, std::string_view gbk_title,
                                            const std::wstring& start);

// `path` when it names an existing directory, else its nearest existing parent; empty when there
// is none.
std::wstring NearestExistingDirectory(std::wstring path);

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_DIALOGS_H_
