/*
 * Turns a finished CheckResult into GBK text, using its counts and ready-made entry texts without
 * comparing anything itself. CheckReport appends its parts in a fixed order, each ending its own
 * last line and adding nothing when it has nothing to tell, and closes with CheckSummary, which
 * has no line end.
 */
#include "check/check_report.h"

#include <string_view>

#include "base/count_text.h"
#include "base/gbk.h"

namespace tavorin {
namespace {

// Appends each of `lines` ('\n' between them) on a line of its own, two spaces in.
void AppendIndented(std::string_view lines, std::string& out) {
  std::size_t begin = 0;
  // The bound includes the size, so an empty text still gives one indented line. For "a\nb" begin
  // goes 0, 2, 4 and stops beyond size 3.
  while (begin <= lines.size()) {
    std::size_t end = lines.find('\n', begin);
    if (end == std::string_view::npos) end = lines.size();
    out += "  ";
    out += lines.substr(begin, end - begin);
    out += '\n';
    begin = end + 1;
  }
}

// A part of the report: "新增3个变量:" and its entries.
void AppendList(std::string_view what, const ReportList& list, std::string& out) {
  if (list.count() == 0) return;
  out += what;
  out += CountText(list.count());
  out += "个变量：\n"_gbk;
  // An entry may span lines: the column lines of a changed tag already start with two spaces and
  // so end up four in, under their tag.
  AppendIndented(list.text(), out);
  if (list.unlisted() > 0) {
    out += "  另有"_gbk;
    out += CountText(list.unlisted());
    out += "个未列出。\n"_gbk;
  }
}

void AppendDatabaseState(const CheckResult& result, std::string& out) {
  switch (result.database) {
    case DatabaseState::kValid:
      return;
    // Also the state of a database file that exists with length 0.
    case DatabaseState::kMissing:
      out += "变量数据库文件(TAGNAME.DB)不存在，"_gbk;
      out += result.source_name;
      out += "的变量都是新增的。"_gbk;
      break;
    case DatabaseState::kNotDatabase:
      out += "TAGNAME.DB不是变量数据库文件，无法比较；"_gbk;
      out += result.source_name;
      out += "的变量都按新增计。"_gbk;
      break;
    case DatabaseState::kDamaged:
      out += "变量数据库文件(TAGNAME.DB)已损坏，无法比较；"_gbk;
      out += result.source_name;
      out += "的变量都按新增计。"_gbk;
      break;
    case DatabaseState::kEndsEarly:
      out += "变量数据库文件(TAGNAME.DB)提前结束：应有"_gbk;
      out += CountText(result.announced);
      out += "个变量，只读到"_gbk;
      out += CountText(result.database_tags);
      out += "个；只与读到的变量比较。"_gbk;
      break;
  }
  out += '\n';
}

}  // namespace

std::string CheckSummary(const CheckResult& result) {
  std::string out(result.source_name);
  out += "："_gbk;
  out += CountText(result.tags);
  out += "个变量 (新增"_gbk;
  out += CountText(result.added.count());
  out += "，删除"_gbk;
  out += CountText(result.removed.count());
  out += "，修改"_gbk;
  out += CountText(result.changed.count());
  out += "，不变"_gbk;
  out += CountText(result.unchanged);
  if (result.findings == 0) {
    out += ")；未发现问题。"_gbk;
  } else {
    out += ")；发现问题"_gbk;
    out += CountText(result.findings);
    out += "处。"_gbk;
  }
  return out;
}

std::string CheckReport(const CheckResult& result) {
  std::string out;
  if (result.findings > 0) {
    out += "发现问题"_gbk;
    out += CountText(result.findings);
    out += "处：\n"_gbk;
    AppendIndented(result.findings_text, out);
  }
  AppendDatabaseState(result, out);
  AppendList("新增"_gbk, result.added, out);
  AppendList("删除"_gbk, result.removed, out);
  AppendList("修改"_gbk, result.changed, out);
  // Counts only tags matched to a record. With ids 101, 102 and 103 in the database, dropping the
  // first row moves the other two to 101 and 102, so this is 2.
  if (result.renumbered > 0) {
    out += "有"_gbk;
    out += CountText(result.renumbered);
    out += "个变量的ID将改变(导入按行的顺序从101起重新编号)。\n"_gbk;
  }
  out += CheckSummary(result);
  return out;
}

}  // namespace tavorin
