// The check of TAGNAME.CSV (or TAGNAME.XLSX) against TAGNAME.DB: what an import would do, told
// before it is done.
#ifndef TAVORIN_CHECK_CHECK_COMMAND_H_
#define TAVORIN_CHECK_CHECK_COMMAND_H_

#include "app/command.h"
#include "app/project.h"
#include "check/check_tags.h"
#include "import/import_command.h"

namespace tavorin {

// Runs the check in the workspace's project directory: TAGNAME.CSV, or with Format::
// kWorkbook TAGNAME.XLSX, is read as the import reads it and compared with TAGNAME.DB. No file is
// written or created and the project is not locked, so the check runs in a read-only project
// directory and beside a conversion. A missing project directory or file, or a workbook that
// cannot be read, is shown as the import shows it (kFailed); otherwise `result` is filled and the
// command ends with kDone, findings or not. File errors are shown as the file-error message.
Outcome CheckCommand(Workspace& workspace, CheckResult& result, Format format = Format::kCsv);

// The import's preface to its question in `workspace`: the summary line of the check of the file
// that the import of `format` reads, below the words that every tag of the database will be
// removed when the file holds no tag and the database some.
QuestionPreface CheckSummaryPreface(Workspace& workspace, Format format = Format::kCsv);

// The restore's preface to its question in `workspace`: the summary line of the check of the
// generation (its records as the export would write them) against TAGNAME.DB, which tells what
// putting it back adds, removes and changes.
RestorePreface RestoreSummaryPreface(Workspace& workspace);

}  // namespace tavorin

#endif  // TAVORIN_CHECK_CHECK_COMMAND_H_
