// The report dialog: a list of findings too long for a message box, in a read-only edit that
// scrolls, with a button that saves the text and OK. It can be resized, and it never grows
// beyond the work area of the monitor its owner is on.
#ifndef TAVORIN_WIN32_REPORT_DIALOG_H_
#define TAVORIN_WIN32_REPORT_DIALOG_H_

#include <windows.h>

#include <string_view>

#include "base/file_services.h"

namespace tavorin::win32 {

// Shows `gbk_text` (lines separated by '\n') modally under `gbk_caption`, owned by `owner`. The
// save button offers `gbk_file_name` in the save dialog and writes the text as GBK with CRLF line
// ends, replacing the chosen file whole through `fs`; a file error is shown in a box owned by
// the dialog, which stays open.
void RunReportDialog(HWND owner, std::string_view gbk_caption, std::string_view gbk_text,
                     FileSystem& fs, std::string_view gbk_file_name = "REPORT.TXT");

// The text as the report dialog's edit shows it and its save button writes it: every line end
// is CRLF.
std::string WithCrLf(std::string_view text);

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_REPORT_DIALOG_H_
