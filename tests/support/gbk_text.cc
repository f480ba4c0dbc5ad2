/*
 * Copies the bytes of a view unchanged into an owning string.
 */
#include "support/gbk_text.h"

namespace tavorin {

std::string S(std::string_view gbk) { return std::string(gbk); }

}  // namespace tavorin
