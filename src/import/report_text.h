// The lines of the reports of the check and the merge: texts as a line shows them, changed columns,
// and the parts that list entries.
#ifndef TAVORIN_IMPORT_REPORT_TEXT_H_
#define TAVORIN_IMPORT_REPORT_TEXT_H_

#include <string>
#include <string_view>

#include "import/tag_rows.h"

namespace tavorin {

// Appends `text` as a line of a report shows it: line ends inside it as \r and \n.
void AppendShown(std::string_view text, std::string& out);

// Appends a line "  HEADER SUFFIX：OLD → NEW" of a changed column, after a '\n'.
void AppendChangeLine(std::string_view header, std::string_view suffix, std::string_view old_text,
                      std::string_view new_text, std::string& out);

// Appends each of `lines` ('\n' between them) on a line of its own, two spaces in.
void AppendIndented(std::string_view lines, std::string& out);

// A part of a report: `heading` on a line, the entries of `list` below it, then how many more
// there were ("  另有N条未列出。"). Nothing when the list is empty.
void AppendListPart(std::string_view heading, const ReportList& list, std::string& out);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_REPORT_TEXT_H_
