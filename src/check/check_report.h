// The report of a check, one builder for every front end. Texts are GBK; lines are separated by
// '\n', without one after the last.
#ifndef TAVORIN_CHECK_CHECK_REPORT_H_
#define TAVORIN_CHECK_CHECK_REPORT_H_

#include <cstdint>
#include <string>

#include "check/check_tags.h"

namespace tavorin {

// The one line that sums a check up:
// "TAGNAME.CSV：3,000个变量（新增3，删除1，修改12，不变2,984）；发现问题2处。"
std::string CheckSummary(const CheckResult& result);

// The line, with its '\n', that names the tags whose bytes outside every column the import resets
// (CheckResult::reset_tags), for the question before an import; empty when there are none. The
// report has it among the findings.
std::string ResetBytesNote(const CheckResult& result);

// The whole report: the findings, the state of the database when it is not a valid one, the tags
// added, removed and changed (with every changed column), how many tags get another id, the
// encoding a CSV was read in, and the summary as its last line.
std::string CheckReport(const CheckResult& result);

}  // namespace tavorin

#endif  // TAVORIN_CHECK_CHECK_REPORT_H_
