// The check of a merge: what `tavorin-cli import --merge` would do to TAGNAME.DB, told before it
// is done.
#ifndef TAVORIN_CHECK_MERGE_CHECK_H_
#define TAVORIN_CHECK_MERGE_CHECK_H_

#include "app/command.h"
#include "app/format.h"
#include "app/project.h"
#include "import/merge.h"

namespace tavorin {

// Reads TAGNAME.CSV (or, with Format::kWorkbook, TAGNAME.XLSX) as the merge reads it and merges it
// into TAGNAME.DB without writing a byte: no file is written or created and the project is not
// locked. A missing project directory or file, or a workbook that cannot be read, is shown as the
// merge shows it, as is a TAGNAME.DB that is missing or not a valid database (kFailed); otherwise
// `result` is filled and the command ends with kDone. File errors are shown as the file-error
// message.
Outcome MergeCheckCommand(Workspace& workspace, MergeResult& result, Format format = Format::kCsv,
                          const MergeOptions& options = {});

}  // namespace tavorin

#endif  // TAVORIN_CHECK_MERGE_CHECK_H_
