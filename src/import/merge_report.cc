/*
 * Turns a MergeResult into GBK text, reading its counts and lists without changing them.
 * MergeReport gives each kind of entry its own part and closes with the line from MergeSummary,
 * while MergeStopMessage is built separately from the duplicates. A part without entries is left
 * out whole, heading included.
 */
#include "import/merge_report.h"

#include <string_view>

#include "base/gbk.h"
#include "base/message.h"
#include "import/report_text.h"

namespace tavorin {
namespace {

// A part of the report: `heading` with the number of entries, then the entries.
void AppendList(std::string_view heading, const ReportList& list, std::string& out) {
  if (list.count() > 0) AppendListPart(Message(heading, {list.count()}), list, out);
}

}  // namespace

std::string MergeSummary(const MergeResult& result) {
  std::string out = Message("合并%1：%2个变量（修改%3，新增%4，不变%5，拒绝%6）；"_gbk,
                            {result.source_name, result.tags, result.changed.count(),
                             result.added.count(), result.unchanged, result.refused.count()});
  if (result.missing > 0) {
    AppendMessage(out,
                  result.delete_missing ? "变量数据库中%1未列出的%2个变量将被删除；"_gbk
                                        : "变量数据库中%1未列出的%2个变量保留不变；"_gbk,
                  {result.source_name, result.missing});
  }
  // Duplicates win over findings: with 1 duplicate and 5 findings, only the duplicate is told
  // here.
  if (result.stopped()) {
    AppendMessage(out, "有%1个重复的变量名，合并无法进行。"_gbk, {result.duplicates.count()});
  } else if (result.findings.count() == 0) {
    out += "未发现问题。"_gbk;
  } else {
    AppendMessage(out, "发现问题%1处。"_gbk, {result.findings.count()});
  }
  return out;
}

std::string MergeStopMessage(const MergeResult& result) {
  std::string out = Message("变量名重复，合并导入无法进行，变量数据库未作任何改动：\n%1"_gbk,
                            {result.duplicates.text()});
  // The list may hold fewer entries than it counted, so the rest are given as a number.
  if (result.duplicates.unlisted() > 0) {
    AppendMessage(out, "\n另有%1条未列出。"_gbk, {result.duplicates.unlisted()});
  }
  return out;
}

std::string MergeReport(const MergeResult& result) {
  std::string out;
  AppendList("变量名重复%1处，合并无法进行，变量数据库不会有任何改动："_gbk, result.duplicates,
             out);
  // Findings are worded by FindingsText and indented under their heading, so they bypass
  // AppendList.
  if (result.findings.count() > 0) {
    AppendMessage(out, "发现问题%1处：\n"_gbk, {result.findings.count()});
    AppendIndented(FindingsText(result.findings), out);
  }
  AppendList("修改%1个变量："_gbk, result.changed, out);
  AppendList("新增%1个变量："_gbk, result.added, out);
  AppendList("删除%1个变量："_gbk, result.deleted, out);
  AppendList("拒绝%1行："_gbk, result.refused, out);
  // With delete_missing the records no row names belong to the deleted part above, so this line
  // tells only of records kept.
  if (result.missing > 0 && !result.delete_missing) {
    AppendMessage(out, "保留不变：变量数据库中%1未列出的%2个变量。\n"_gbk,
                  {result.source_name, result.missing});
  }
  out += "已有变量的索引和ID都不改变；新增的变量排在最后一个变量之后，取用没有变量使用的ID。\n"_gbk;
  out += MergeSummary(result);
  return out;
}

}  // namespace tavorin
