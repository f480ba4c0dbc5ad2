// The tags that an export of a part of the project writes: of one type, on one device, with names
// that match a pattern, or any combination of the three.
#ifndef TAVORIN_EXPORT_TAG_FILTER_H_
#define TAVORIN_EXPORT_TAG_FILTER_H_

#include <optional>
#include <string>
#include <string_view>

#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

struct TagFilter {
  std::optional<TagType> type;
  // The device name (GBK), compared byte for byte; only I/O tags have one.
  std::optional<std::string> device;
  // A pattern of the tag name (GBK): `*` stands for any run of characters, `?` for one character
  // (a double-byte GBK character is one), every other character for itself.
  std::optional<std::string> name;

  bool empty() const { return !type && !device && !name; }
  // True when `record`, a used record of a user type, is one of the tags.
  bool Matches(const TagRecord& record) const;
};

// True when `text` matches `pattern` as TagFilter::name says, character by character.
bool MatchesNamePattern(std::string_view pattern, std::string_view text);

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_TAG_FILTER_H_
