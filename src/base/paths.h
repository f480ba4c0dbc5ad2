// Paths of the system: GBK byte strings of at most kMaxPathBytes bytes, joined and trimmed by the
// rules of the platform's PathStyle and never split inside a double-byte character.
#ifndef TAVORIN_BASE_PATHS_H_
#define TAVORIN_BASE_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/file_services.h"

namespace tavorin {

// Every path of the system fits a 256-byte field with its NUL.
inline constexpr std::size_t kMaxPathBytes = 255;

// True for a root: "/" on POSIX; "\", "X:\" (and "X:/") where drive letters exist.
bool IsRootPath(const PathStyle& style, std::string_view path);

// True when the path's last character is a separator (not the trail byte of a character).
bool EndsWithSeparator(const PathStyle& style, std::string_view path);

// The directory without one trailing separator, unless it is a root.
std::string_view WithoutTrailingSeparator(const PathStyle& style, std::string_view directory);

// directory + separator + name, the separator added exactly when the directory does not already
// end in one.
std::string JoinPath(const PathStyle& style, std::string_view directory, std::string_view name);

}  // namespace tavorin

#endif  // TAVORIN_BASE_PATHS_H_
