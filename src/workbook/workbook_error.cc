/*
 * Composes a workbook error's message once, in the constructor, so that what() can return a
 * pointer that lasts as long as the error.
 */
#include "workbook/workbook_error.h"

#include "base/gbk.h"

namespace tavorin {

WorkbookError::WorkbookError(std::string path, std::string_view cause)
    : path_(std::move(path)), cause_(cause) {
  message_ = "EXCEL工作簿 "_gbk;
  message_ += path_;
  message_ += ": ";
  message_ += cause_;
}

std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace tavorin
