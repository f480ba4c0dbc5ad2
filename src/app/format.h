// The two forms of the tag list that the conversions write and read: TAGNAME.CSV and the workbook
// TAGNAME.XLSX, each with its files and the texts that the commands show of it, one row a format.
#ifndef TAVORIN_APP_FORMAT_H_
#define TAVORIN_APP_FORMAT_H_

#include <string_view>

namespace tavorin {

enum class Format {
  kCsv,       // TAGNAME.CSV, a header row before every run of rows of one type
  kWorkbook,  // TAGNAME.XLSX, one worksheet per tag type
};

struct FormatInfo {
  std::string_view file_name;  // in the project directory
  // The export's file beside it, renamed over it once complete; no longer than the file's name,
  // so that it fits wherever the file fits.
  std::string_view temporary_name;
  std::string_view export_title;     // the first line of the export's progress window
  std::string_view import_title;     // the first line of the import's progress window
  std::string_view import_step;      // its third line
  std::string_view missing_message;  // the error of an import or a check without the file
};

const FormatInfo& InfoOf(Format format);

}  // namespace tavorin

#endif  // TAVORIN_APP_FORMAT_H_
