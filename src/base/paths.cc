/*
 * Tests, trims and joins GBK paths as byte strings under the separator rules of a PathStyle.
 * Trimming and joining share one test of the last character, so both agree on which paths already
 * end in a separator.
 */
#include "base/paths.h"

#include "base/gbk.h"

namespace tavorin {

bool IsRootPath(const PathStyle& style, std::string_view path) {
  const auto is_separator = [&](char c) {
    return c == style.separator || (style.drive_letters && c == '/');
  };
  if (path.size() == 1) return is_separator(path[0]);
  if (style.drive_letters && path.size() == 3) {
    const char d = path[0];
    return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' &&
           is_separator(path[2]);
  }
  return false;
}

bool EndsWithSeparator(const PathStyle& style, std::string_view path) {
  return GbkEndsWithChar(path, style.separator) ||
         (style.drive_letters && GbkEndsWithChar(path, '/'));
}

std::string_view WithoutTrailingSeparator(const PathStyle& style, std::string_view directory) {
  // A root stays whole: "C:\" cut to "C:" would name the drive's current directory instead.
  if (IsRootPath(style, directory) || !EndsWithSeparator(style, directory)) return directory;
  return directory.substr(0, directory.size() - 1);
}

std::string JoinPath(const PathStyle& style, std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  // An empty directory adds no separator, which would turn a relative name into an absolute path.
  if (!directory.empty() && !EndsWithSeparator(style, directory)) path += style.separator;
  path.append(name);
  return path;
}

}  // namespace tavorin
