/*
 * Keeps the file names and display texts of the tag list formats in one table, from which InfoOf
 * picks a row by the enumerator's value.
 */
#include "app/format.h"

#include "app/project.h"
#include "base/gbk.h"

namespace tavorin {
namespace {

// The rows must stand in the order of Format's enumerators: kCsv is 0 and takes the first,
// kWorkbook is 1 and takes the second.
constexpr FormatInfo kFormats[] = {
    {kCsvFileName, "TAGNAME.TMP", "变量数据库(.DB) --> Microsoft EXCEL(.CSV)"_gbk,
     "Microsoft EXCEL(.CSV) --> 变量数据库(.DB)"_gbk, "正在转换“TAGNAME.CSV”"_gbk,
     "EXCEL文件(TAGNAME.CSV)不存在!"_gbk},
    {kWorkbookFileName, "TAGNAME.XTMP", "变量数据库(.DB) --> Microsoft EXCEL工作簿(.XLSX)"_gbk,
     "Microsoft EXCEL工作簿(.XLSX) --> 变量数据库(.DB)"_gbk, "正在转换“TAGNAME.XLSX”"_gbk,
     "EXCEL工作簿(TAGNAME.XLSX)不存在!"_gbk},
};

}  // namespace

const FormatInfo& InfoOf(Format format) { return kFormats[static_cast<int>(format)]; }

}  // namespace tavorin
