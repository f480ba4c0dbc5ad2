/*
 * Turns a finished CheckResult into GBK text: the full report, a one-line summary and a note on
 * the bytes an import resets. The functions only read the result and append to a string, so the
 * order of calls in CheckReport is the order of the parts. Parts with nothing to tell are left
 * out, while the summary closes every report.
 */
#include "check/check_report.h"

#include <string_view>

#include "base/gbk.h"
#include "base/message.h"
#include "import/report_text.h"

namespace tavorin {
namespace {

// A part of the report: "新增3个变量:" and its entries.
void AppendList(std::string_view what, const ReportList& list, std::string& out) {
  // An empty list drops its heading too, so no line such as "新增0个变量：" appears.
  if (list.count() > 0)
    AppendListPart(Message("%1%2个变量："_gbk, {what, list.count()}), list, out);
}

void AppendDatabaseState(const CheckResult& result, std::string& out) {
  // kValid returns before the shared '\n' at the end and so leaves no blank line; the other
  // messages lack a line end and break to it.
  switch (result.database) {
    case DatabaseState::kValid:
      return;
    case DatabaseState::kMissing:
      AppendMessage(out, "变量数据库文件（TAGNAME.DB）不存在，%1的变量都是新增的。"_gbk,
                    {result.source_name});
      break;
    case DatabaseState::kNotDatabase:
      AppendMessage(out, "TAGNAME.DB不是变量数据库文件，无法比较；%1的变量都按新增计。"_gbk,
                    {result.source_name});
      break;
    case DatabaseState::kDamaged:
      AppendMessage(out, "变量数据库文件（TAGNAME.DB）已损坏，无法比较；%1的变量都按新增计。"_gbk,
                    {result.source_name});
      break;
    case DatabaseState::kEndsEarly:
      AppendMessage(
          out,
          "变量数据库文件（TAGNAME.DB）提前结束：应有%1个变量，只读到%2个；只与读到的变量比较。"_gbk,
          {result.announced, result.database_tags});
      break;
  }
  out += '\n';
}

}  // namespace

std::string ResetBytesNote(const CheckResult& result) {
  if (result.reset_tags == 0) return {};
  return Message("有%1个变量含有CSV各列之外的数据（%2），导入将把它们重置为默认值。\n"_gbk,
                 {result.reset_tags, result.reset_fields});
}

std::string CheckSummary(const CheckResult& result) {
  // CheckTags counts a compared row once, as added, changed or unchanged; removed tags are
  // database records without a row, so they are not part of %2.
  std::string out = Message("%1：%2个变量（新增%3，删除%4，修改%5，不变%6）；"_gbk,
                            {result.source_name, result.tags, result.added.count(),
                             result.removed.count(), result.changed.count(), result.unchanged});
  if (result.findings == 0) {
    out += "未发现问题。"_gbk;
  } else {
    AppendMessage(out, "发现问题%1处。"_gbk, {result.findings});
  }
  return out;
}

std::string CheckReport(const CheckResult& result) {
  std::string out;
  if (result.findings > 0) {
    AppendMessage(out, "发现问题%1处：\n"_gbk, {result.findings});
    AppendIndented(result.findings_text, out);
  }
  AppendDatabaseState(result, out);
  AppendList("新增"_gbk, result.added, out);
  AppendList("删除"_gbk, result.removed, out);
  AppendList("修改"_gbk, result.changed, out);
  if (result.renumbered > 0) {
    AppendMessage(out, "有%1个变量的ID将改变(导入按行的顺序从101起重新编号)。\n"_gbk,
                  {result.renumbered});
  }
  if (!result.encoding.empty()) {
    AppendMessage(out, "%1按%2编码读取。\n"_gbk, {result.source_name, result.encoding});
  }
  // The summary carries no '\n', so anything appended after it would run on in the same line.
  out += CheckSummary(result);
  return out;
}

}  // namespace tavorin
