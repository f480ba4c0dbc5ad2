// The texts of Tavorin.exe's own windows, as GBK bytes. The messages of the commands belong to
// the commands; these are the frame's.
#ifndef TAVORIN_WIN32_TEXTS_H_
#define TAVORIN_WIN32_TEXTS_H_

#include <string_view>

#include "app/version.h"
#include "base/gbk.h"

namespace tavorin::win32::texts {

// The application's name: the caption of its own message boxes.
inline constexpr std::string_view kAppName = "Tavorin";
inline constexpr std::string_view kMainTitle = "Brelvantock实用程序：变量数据库转换"_gbk;
inline constexpr std::wstring_view kWindowClass = L"Brelvantock Tavorin Class";

inline constexpr std::string_view kErrorCaption = "错误信息"_gbk;
inline constexpr std::string_view kWarningCaption = "警告"_gbk;
inline constexpr std::string_view kNoDocument = "建立空文档失败。"_gbk;

inline constexpr std::string_view kAboutCaption = "关于 Tavorin"_gbk;
// The program's name with the version of the database format it reads and writes, and below
// it the program's own version, from project(VERSION).
inline constexpr std::string_view kAboutText = "实用程序 Tavorin V7.12"_gbk;
inline constexpr std::string_view kAboutVersion = "版本 " TAVORIN_VERSION ""_gbk;
inline constexpr std::string_view kOk = "确定"_gbk;
inline constexpr std::string_view kCancel = "取消"_gbk;

inline constexpr std::string_view kDirectoryCaption = "设置应用程序目录"_gbk;
inline constexpr std::string_view kDirectoryGroup = "应用程序目录"_gbk;
inline constexpr std::string_view kBrowse = "浏览"_gbk;
inline constexpr std::string_view kBrowseTitle = "选择应用程序目录"_gbk;
// The refusal of a directory text longer than the 255 bytes of a path; the full-width quotation
// marks are part of the text.
inline constexpr std::string_view kTooManyCharacters = "“请填入不多于255个的字符。”"_gbk;

// Closing the main window while a conversion runs.
inline constexpr std::string_view kCloseDuringConversion = "转换尚未完成，是否取消转换并退出？"_gbk;

// The report dialog and its save dialog.
inline constexpr std::string_view kSaveReport = "保存(&S)..."_gbk;
inline constexpr std::string_view kTextFilesFilter = "文本文件 (*.txt)"_gbk;
inline constexpr std::string_view kAllFilesFilter = "所有文件 (*.*)"_gbk;
inline constexpr std::string_view kPathNotGbk = "文件路径含有无法用GBK表示的字符！"_gbk;

// The check's report, of the CSV file and of the workbook.
inline constexpr std::string_view kCheckCaption = "检查EXCEL文件(TAGNAME.CSV)"_gbk;
inline constexpr std::string_view kCheckWorkbookCaption = "检查EXCEL工作簿(TAGNAME.XLSX)"_gbk;
inline constexpr std::string_view kCheckReportFile = "TAGNAME检查报告.txt"_gbk;

// The restore dialog: its caption, the headings of its list, the words of a generation without
// a known time or with a damaged file, and its button.
inline constexpr std::string_view kRestoreCaption = "恢复变量数据库"_gbk;
inline constexpr std::string_view kRestoreNumber = "序号"_gbk;
inline constexpr std::string_view kRestoreTime = "替换时间"_gbk;
inline constexpr std::string_view kRestoreTags = "变量数"_gbk;
inline constexpr std::string_view kRestoreCommand = "替换它的命令"_gbk;
inline constexpr std::string_view kUnknown = "未知"_gbk;
inline constexpr std::string_view kDamaged = "已损坏"_gbk;
inline constexpr std::string_view kRestore = "恢复"_gbk;

// The menu bar.
inline constexpr std::string_view kMenuSetDirectory = "设置应用程序目录[&S]"_gbk;
inline constexpr std::string_view kMenuOptions = "选项[&O]"_gbk;
inline constexpr std::string_view kMenuExport = "变量数据库(.DB) --> EXCEL(.CSV)"_gbk;
inline constexpr std::string_view kMenuImport = "EXCEL(.CSV) --> 变量数据库(.DB)"_gbk;
inline constexpr std::string_view kMenuExportWorkbook =
    "变量数据库(.DB) --> EXCEL工作簿(.XLSX)"_gbk;
inline constexpr std::string_view kMenuImportWorkbook =
    "EXCEL工作簿(.XLSX) --> 变量数据库(.DB)"_gbk;
inline constexpr std::string_view kMenuCheck = "检查EXCEL文件(.CSV)..."_gbk;
inline constexpr std::string_view kMenuCheckWorkbook = "检查EXCEL工作簿(.XLSX)..."_gbk;
inline constexpr std::string_view kMenuMerge = "合并导入EXCEL文件(.CSV)..."_gbk;
inline constexpr std::string_view kMenuMergeWorkbook = "合并导入EXCEL工作簿(.XLSX)..."_gbk;

// The buttons of the question with a check box, as a message box's.
inline constexpr std::string_view kYes = "是(&Y)"_gbk;
inline constexpr std::string_view kNo = "否(&N)"_gbk;
inline constexpr std::string_view kMenuRestore = "恢复变量数据库..."_gbk;
inline constexpr std::string_view kMenuAbout = "关于[A]"_gbk;
inline constexpr std::string_view kMenuAboutTavorin = "关于 Tavorin ..."_gbk;
inline constexpr std::string_view kMenuExit = "退出(&X)"_gbk;

}  // namespace tavorin::win32::texts

#endif  // TAVORIN_WIN32_TEXTS_H_
