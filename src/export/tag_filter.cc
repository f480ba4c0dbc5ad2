#include "export/tag_filter.h"

#include "base/gbk.h"

namespace tavorin {

bool MatchesNamePattern(std::string_view pattern, std::string_view text) {
  // The classic matcher with one point to go back to: after a `*`, a mismatch lets that star
  // take one more character of the text and tries again, which is linear for one star and never
  // worse than quadratic.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // just after the last `*` met
  std::size_t resume = 0;                     // where the text goes on after it
  while (t < text.size()) {
    const std::size_t text_char = GbkCharLength(text, t);
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = t;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t pattern_char = GbkCharLength(pattern, p);
      if ((pattern[p] == '?' && pattern_char == 1) ||
          pattern.substr(p, pattern_char) == text.substr(t, text_char)) {
        p += pattern_char;
        t += text_char;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star;
    resume += GbkCharLength(text, resume);
    t = resume;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool TagFilter::Matches(const TagRecord& record) const {
  const auto record_type = static_cast<TagType>(record.Int(field::kType));
  if (type && record_type != *type) return false;
  if (device) {
    const bool io = record_type == TagType::kIoDiscrete || record_type == TagType::kIoInteger ||
                    record_type == TagType::kIoReal || record_type == TagType::kIoMessage;
    if (!io || record.Text(field::kDeviceName) != *device) return false;
  }
  return !name || MatchesNamePattern(*name, record.Text(field::kName));
}

}  // namespace tavorin
