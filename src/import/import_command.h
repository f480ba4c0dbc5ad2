// The import: TAGNAME.CSV is read row by row, and every tag row becomes one user record of a
// freshly prepared TAGNAME.DB, which keeps the system area.
#ifndef TAVORIN_IMPORT_IMPORT_COMMAND_H_
#define TAVORIN_IMPORT_IMPORT_COMMAND_H_

#include <cstdint>

#include "app/command.h"
#include "app/project.h"
#include "import/tag_rows.h"

namespace tavorin {

enum class ImportFormat {
  kCsv,       // TAGNAME.CSV
  kWorkbook,  // TAGNAME.XLSX, every worksheet in the order of the workbook
};

struct ImportOptions {
  ImportFormat format = ImportFormat::kCsv;
};

// Runs the import in the workspace's project directory. Nothing is changed before TAGNAME.CSV is
// known to be readable and, when a database would be overwritten, the user has answered Yes. A
// workbook is read through once before anything is changed, so that a damaged one is refused
// with a message (caption 错误信息) and the database is kept.
// What the import could not take (rows after an unrecognised one, rows too long, texts cut to
// their fields, characters that GBK cannot hold, rows beyond the tag limit) is reported in one
// warning at the end.
Outcome ImportCommand(Workspace& workspace, const ImportOptions& options = {});

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_IMPORT_COMMAND_H_
