// The error of a workbook that cannot be read: what is wrong with it, and the file's path.
#ifndef TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_
#define TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_

#include <exception>
#include <string>
#include <string_view>

namespace tavorin {

// Raised by the zip container, the XML reader and the workbook reader for a file that is not a
// workbook they can read. Nothing of what was read before is kept by them.
class WorkbookError : public std::exception {
 public:
  // `path` and `cause` are GBK; the cause names the part and the place where it can.
  WorkbookError(std::string path, std::string_view cause);

  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }
  // The GBK message for the user: "EXCEL工作簿 PATH: CAUSE"
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string path_;
  std::string cause_;
  std::string message_;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_WORKBOOK_ERROR_H_
