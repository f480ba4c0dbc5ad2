/*
 * Formats the refusal's message once, at construction, and keeps path and cause separately.
 */
#include "workbook/workbook_error.h"

#include "base/gbk.h"
#include "base/message.h"

namespace tavorin {

// The base is initialized before the members, so the message uses `path` before it is moved from.
WorkbookError::WorkbookError(std::string path, std::string_view cause)
    : RefusedInput(Message("EXCEL工作簿 %1: %2"_gbk, {path, cause})),
      path_(std::move(path)),
      cause_(cause) {}

}  // namespace tavorin
