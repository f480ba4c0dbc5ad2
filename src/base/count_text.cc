#include "base/count_text.h"

namespace tavorin {

void AppendCount(std::string& out, std::int64_t count) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude =
      count < 0 ? ~static_cast<std::uint64_t>(count) + 1 : static_cast<std::uint64_t>(count);
  char digits[32];
  int n = 0;
  do {
    if (n % 4 == 3) digits[n++] = ',';
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (count < 0) out += '-';
  while (n > 0) out += digits[--n];
}

std::string CountText(std::int64_t count) {
  std::string text;
  AppendCount(text, count);
  return text;
}

}  // namespace tavorin
