// S("名称"_gbk): the GBK bytes of a literal as a std::string, to join with other texts in the
// tests.
#ifndef TAVORIN_TESTS_SUPPORT_GBK_TEXT_H_
#define TAVORIN_TESTS_SUPPORT_GBK_TEXT_H_

#include <string>
#include <string_view>

namespace tavorin {

// Defined out of line and not constexpr on purpose: a std::string made of a literal inside a
// larger initializer is otherwise tried as a constant expression by clang, and clang 14 crashes
// when it describes why that try failed (it cannot print a literal of the `_gbk` operator).
std::string S(std::string_view gbk);

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_GBK_TEXT_H_
