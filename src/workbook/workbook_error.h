// The error of a workbook that cannot be read: what is wrong with it, and the file's path.
#ifndef TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_
#define TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_

#include <string>
#include <string_view>

#include "base/refused_input.h"

namespace tavorin {

// Raised by the zip container, the XML reader and the workbook reader for a file that is not a
// workbook they can read, and by the writer for a workbook it cannot write. Nothing of what was
// read before is kept by them. Its message is "EXCEL工作簿 PATH: CAUSE".
class WorkbookError : public RefusedInput {
 public:
  // `path` and `cause` are GBK; the cause names the part and the place where it can.
  WorkbookError(std::string path, std::string_view cause);

  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }

 private:
  std::string path_;
  std::string cause_;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_
