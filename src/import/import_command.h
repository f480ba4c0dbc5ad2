// The import: TAGNAME.CSV is read row by row, and every tag row becomes one user record of a
// freshly prepared TAGNAME.DB, which keeps the system area.
#ifndef TAVORIN_IMPORT_IMPORT_COMMAND_H_
#define TAVORIN_IMPORT_IMPORT_COMMAND_H_

#include <cstdint>

#include "app/command.h"
#include "app/project.h"
#include "import/tag_rows.h"

namespace tavorin {

// Runs the import in the workspace's project directory. Nothing is changed before TAGNAME.CSV is
// known to be readable and, when a database would be overwritten, the user has answered Yes.
// What the import could not take (rows after an unrecognised one, rows too long, texts cut to
// their fields, characters that GBK cannot hold, rows beyond the tag limit) is reported in one
// warning at the end.
Outcome ImportCommand(Workspace& workspace);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_IMPORT_COMMAND_H_
