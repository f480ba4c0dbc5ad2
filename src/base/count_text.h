// Counts as the program's texts write them: digits in groups of three, separated by commas.
#ifndef TAVORIN_BASE_COUNT_TEXT_H_
#define TAVORIN_BASE_COUNT_TEXT_H_

#include <cstdint>
#include <string>

namespace tavorin {

// 1234567 -> "1,234,567"; -1234 -> "-1,234".
std::string CountText(std::int64_t count);

// Appends CountText(count) to `out`.
void AppendCount(std::string& out, std::int64_t count);

}  // namespace tavorin

#endif  // TAVORIN_BASE_COUNT_TEXT_H_
