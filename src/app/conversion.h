// What every conversion does first, before it touches a file of the project.
#ifndef TAVORIN_APP_CONVERSION_H_
#define TAVORIN_APP_CONVERSION_H_

#include <memory>
#include <string_view>

#include "app/project.h"
#include "base/file_replacement.h"
#include "tagdb/device_table.h"

namespace tavorin {

// Takes the lock of the project directory (TAGNAME.LCK there) for a command that writes into
// it: one such command at a time per project, from the window and the console alike. The lock
// ends when the result is destroyed, or with the process. nullptr when another command holds it
// (the error 另一个数据转换正在此应用程序目录中进行… is shown). Then finishes or undoes a
// replacement of TAGNAME.DB that an earlier command left unfinished
// (RecoverInterruptedReplacement). Throws FileError.
[[nodiscard]] std::unique_ptr<FileLock> LockProject(Workspace& workspace);

// The names of the replacement of TAGNAME.DB that keeps the previous database as TAGNAME.BAK,
// stamped with the time now and `command` as what replaced it.
BackupNames DatabaseReplacementNames(Workspace& workspace,
                                     ReplacingCommand command = ReplacingCommand::kUnknown);

// What a command that was killed or lost its power while it replaced TAGNAME.DB left behind,
// finished or undone, with a notice of one line saying which:
// - TAGNAME.SWP, a new database that had been decided on, with a valid signature: the
//   replacement is finished (TAGNAME.DB kept as TAGNAME.BAK, TAGNAME.SWP renamed over it); one
//   without a valid signature, which no command of the system writes there, is removed;
// - TAGNAME.NEW, a new database still being written: removed, since TAGNAME.DB and TAGNAME.BAK
//   are then as they were; but one that is a complete database (valid signature, as long as its
//   header says) where TAGNAME.DB or TAGNAME.BAK is missing may be the only copy of the database
//   that was being put in place, and takes the missing name instead;
// - TAGNAME.OLD, a second name of TAGNAME.DB: removed;
// - TAGNAME.PAK, TAGNAME.BAK being packed, and TAGNAME.GET, its stamp being written: removed.
// The caller holds the lock. Throws FileError.
void RecoverInterruptedReplacement(Workspace& workspace);

// The project directory must exist (else 请先选择应用程序目录!) and leave room for `name`, the
// longest file name that the command joins to it (TAGNAME.CSV, or TAGNAME.XLSX for a workbook;
// else 应用程序目录路径过长!). False when an error was shown. Only looks: locks, opens and creates
// nothing, so a command that only reads may run beside a conversion.
[[nodiscard]] bool CheckConversionDirectory(Workspace& workspace, std::string_view name);

// The directory is checked (CheckConversionDirectory with `name`), then the project is locked
// (LockProject) and DEVICE.DRV loaded into `devices`, empty when the project has none. Returns the
// lock, to be held while the conversion runs, or nullptr when an error was shown. Throws
// FileError.
[[nodiscard]] std::unique_ptr<FileLock> BeginConversion(Workspace& workspace, std::string_view name,
                                                        DeviceTable& devices);

}  // namespace tavorin

#endif  // TAVORIN_APP_CONVERSION_H_
