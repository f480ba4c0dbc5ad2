// Expectations of the findings of a check or of an import's warning.
#ifndef TAVORIN_TESTS_SUPPORT_FINDINGS_H_
#define TAVORIN_TESTS_SUPPORT_FINDINGS_H_

#include <gtest/gtest.h>

#include <string>

#include "base/gbk.h"
#include "support/gbk_text.h"

namespace tavorin {

// Expects every line of `findings` to be one that an export of a database may give: the
// database's own devices that DEVICE.DRV lacks, alarm windows whose priorities are reversed and
// curves of tags that it does not hold, which the import stores as they are, and its bytes outside
// every column, which the import resets. A text that the
// import would read otherwise than the export wrote it would be another.
inline void ExpectOnlyTheDatabasesOwnFindings(const std::string& findings) {
  std::size_t begin = 0;
  while (begin < findings.size()) {
    std::size_t end = findings.find('\n', begin);
    if (end == std::string::npos) end = findings.size();
    const std::string line = findings.substr(begin, end - begin);
    EXPECT_TRUE(line.find(S("不在设备表（DEVICE.DRV）中，按未知设备导入。"_gbk)) !=
                    std::string::npos ||
                line.find(S("大于终止优先级"_gbk)) != std::string::npos ||
                line.find(S("不是本文件或数据库中的变量，照原样导入。"_gbk)) != std::string::npos ||
                line.find(S("含有CSV各列之外的数据"_gbk)) != std::string::npos)
        << GbkToUtf8(line);
    begin = end + 1;
  }
}

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_FINDINGS_H_
