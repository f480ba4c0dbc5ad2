// The restore dialog: the generations of TAGNAME.DB that the project keeps, one row each (number,
// when it was replaced, its tags, the command that replaced it), with 恢复 and 取消.
#ifndef TAVORIN_WIN32_RESTORE_DIALOG_H_
#define TAVORIN_WIN32_RESTORE_DIALOG_H_

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "import/import_command.h"

namespace tavorin::win32 {

// Shows `generations` (the newest first, not empty) modally, owned by `owner`, the newest chosen.
// The number of the generation chosen with 恢复 (or a double click), or nullopt for 取消.
std::optional<int> RunRestoreDialog(HWND owner, const std::vector<GenerationInfo>& generations);

// The row of `generation` as the dialog lists it (GBK), its columns separated by tabs.
std::string RestoreRow(const GenerationInfo& generation);

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_RESTORE_DIALOG_H_
