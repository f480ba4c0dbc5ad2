// The export: every used user record of TAGNAME.DB becomes one row of TAGNAME.CSV, with a header
// row before every run of rows of one tag type.
#ifndef TAVORIN_EXPORT_EXPORT_COMMAND_H_
#define TAVORIN_EXPORT_EXPORT_COMMAND_H_

#include "app/command.h"
#include "app/format.h"
#include "app/project.h"
#include "export/tag_filter.h"

namespace tavorin {

enum class CsvEncoding {
  kGbk,   // the system's encoding
  kUtf8,  // UTF-8 with a byte-order mark, by which spreadsheets know a UTF-8 CSV
};

struct ExportOptions {
  CsvEncoding encoding = CsvEncoding::kGbk;  // TAGNAME.CSV only
  Format format = Format::kCsv;  // a workbook has its sheets in the order of the types' first tags
  // A part of the project: only the tags that it matches, with their header rows (or sheets).
  TagFilter filter = {};
  // A database that ends before the records its header announces is refused (nothing written)
  // unless salvage is set: then the rows that can be read are written, with a warning.
  bool salvage = false;
};

// Runs the export in the workspace's project directory, under the project's lock. TAGNAME.DB and
// DEVICE.DRV are only read and never created. The rows go to a temporary file that replaces
// TAGNAME.CSV (or TAGNAME.XLSX) only when it is complete and on the disk, so a failed export
// leaves the previous file as it was; a database without tags leaves it too, with a warning, as
// does a filter that no tag matches.
// Messages, progress and file errors go to the workspace's user interface; the result says how
// the command ended.
Outcome ExportCommand(Workspace& workspace, const ExportOptions& options = {});

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_EXPORT_COMMAND_H_
