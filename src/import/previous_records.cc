#include "import/previous_records.h"

namespace tavorin {

void AddResetBytesFinding(ReportList& findings, const ResetBytes& reset) {
  if (reset.tags() == 0) return;
  findings.Add("有%1个变量含有CSV各列之外的数据（%2），导入将把它们重置为默认值。"_gbk,
               {reset.tags(), reset.Fields()});
}

}  // namespace tavorin
