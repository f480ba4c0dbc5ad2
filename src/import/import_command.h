// The import: TAGNAME.CSV (or TAGNAME.XLSX) is read row by row, and every tag row becomes one user
// record of a new TAGNAME.DB, which keeps the system area of the previous one; and the restore of
// the previous database.
#ifndef TAVORIN_IMPORT_IMPORT_COMMAND_H_
#define TAVORIN_IMPORT_IMPORT_COMMAND_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "app/format.h"
#include "app/project.h"
#include "base/file_services.h"
#include "base/gbk.h"
#include "base/packed_file.h"
#include "import/row_source.h"
#include "import/tag_rows.h"
#include "tagdb/device_table.h"

namespace tavorin {

// The text shown above the question before a database is overwritten, called only when the
// question is asked, with the devices of the import; the front ends give the check's summary of
// TAGNAME.CSV against TAGNAME.DB.
using QuestionPreface = std::function<std::string(const DeviceTable& devices)>;

// The name that the import's report proposes when it is saved, in the project directory.
inline constexpr std::string_view kImportReportFileName = "TAGNAME导入报告.txt"_gbk;

struct ImportOptions {
  Format format = Format::kCsv;  // a workbook's worksheets are read in the order of the workbook
  // Merge the rows into the database (import/merge.h) instead of building it anew: every record
  // keeps its index and id. Needs a valid TAGNAME.DB.
  bool merge = false;
  bool delete_missing = false;  // a merge marks the records that no row names free
};

// The rows of `file` as the import of `format` reads them. A workbook's directory, workbook part
// and shared strings are read at once (WorkbookRowSource); throws WorkbookError and FileError.
std::unique_ptr<RowSource> OpenRowSource(File& file, Format format);

// Runs the import in the workspace's project directory, under the project's lock. The new
// database is written into TAGNAME.NEW and replaces TAGNAME.DB whole once it is complete and on
// the disk; the previous database, when there is one, is kept as TAGNAME.BAK. Whatever ends the
// import before that leaves TAGNAME.DB and TAGNAME.BAK as they were. Nothing is written before
// TAGNAME.CSV is known to be readable and, when a database would be overwritten, the user has
// answered Yes. A workbook is read in one pass while TAGNAME.NEW is written: its directory, its
// workbook part and its shared strings are checked before the question, and damage found in a
// sheet afterwards ends the import with a message (caption 错误信息), TAGNAME.NEW dropped and the
// database kept.
// What the import could not take or took with a flaw (rows after an unrecognised one, rows too
// long, texts cut to their fields, characters that GBK cannot hold, bytes that are not GBK, texts
// that a NUL ends early, names used twice, rows beyond the tag limit) is reported in one warning
// at the end (UserInterface::ShowReport, proposing kImportReportFileName in the project
// directory), as is a file without a single tag row over a database that held tags. The warning
// opens with a heading line: the import done, its tags, its findings, and where the previous
// database is kept. `preface` (none: the question alone) stands above the question.
// A merge (`options.merge`) reads the file twice: once to tell what it will do, before anything is
// written (a name found twice, in the file or in the database, then ends it with an error; else
// the merge's summary stands above its question, in place of `preface`), and once to write the
// merged database, which replaces TAGNAME.DB as the import's database does. Its warning names the
// rows that it refused.
Outcome ImportCommand(Workspace& workspace, const ImportOptions& options = {},
                      const QuestionPreface& preface = nullptr);

// The error of a merge without a database to merge into (no TAGNAME.DB, or not a valid one).
std::string_view NoDatabaseToMergeMessage();

// The text shown above the restore's question, called only when it is asked, with the generation
// to be put back (its database, written out and checked, open for reading) and its file name; the
// front ends give the check's summary of it against TAGNAME.DB.
using RestorePreface = std::function<std::string(File& generation, std::string_view name)>;

// Puts generation `generation` (1, TAGNAME.BAK, the default, to kGenerationsKept) back as
// TAGNAME.DB, after the import's question (below `preface`, when there is one): a copy of it
// (unpacked, for an older one) replaces TAGNAME.DB, which becomes the newest generation, so that
// the restore is undone as it was done: a second restore of generation 1 redoes the import.
// Refused, with an error, when there is no such generation or it is not a valid database.
Outcome RestoreCommand(Workspace& workspace, int generation = 1,
                       const RestorePreface& preface = nullptr);

// A generation of TAGNAME.DB as the project holds it.
struct GenerationInfo {
  int number = 0;         // 1 (TAGNAME.BAK) to kGenerationsKept
  std::string file;       // its file name
  bool valid = false;     // whole, and a database with a valid signature
  std::int64_t tags = 0;  // the tags that its header counts
  // When and by which command (ReplacingCommand) it was replaced; unknown (0) for a generation
  // kept by a version without stamps.
  GenerationStamp stamp;
};

// The time of a stamp as local time, "2026-12-31 09:51:25"; empty when it is unknown.
std::string StampTimeText(const GenerationStamp& stamp);

// The command of a stamp in the console's words: import, merge, restore or unknown.
std::string_view StampCommandWord(const GenerationStamp& stamp);
// The same in the window's words: 导入, 合并导入, 恢复 or 未知.
std::string_view StampCommandText(const GenerationStamp& stamp);

// The generations that the project holds, the newest first. Reads every one whole. Takes no lock:
// a command running beside may move them. Throws FileError.
std::vector<GenerationInfo> ListGenerations(Workspace& workspace);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_IMPORT_COMMAND_H_
