// The texts of a merge: its summary line, which the question before it shows, the error of a
// merge that stops, and the whole report of `tavorin-cli check --merge`. Texts are GBK; lines are
// separated by '\n', without one after the last.
#ifndef TAVORIN_IMPORT_MERGE_REPORT_H_
#define TAVORIN_IMPORT_MERGE_REPORT_H_

#include <string>

#include "import/merge.h"

namespace tavorin {

// "合并TAGNAME.CSV：3,000个变量（修改12，新增3，不变2,984，拒绝1）；变量数据库中TAGNAME.CSV未列出的
// 10个变量保留不变；发现问题2处。"
std::string MergeSummary(const MergeResult& result);

// The error of a merge that stops (MergeResult::stopped): why, then every name found twice.
std::string MergeStopMessage(const MergeResult& result);

// The whole report: why the merge stops, the findings, the tags changed (with every changed
// column), added, deleted and refused, the tags left alone, the ids, and the summary as its last
// line.
std::string MergeReport(const MergeResult& result);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_MERGE_REPORT_H_
