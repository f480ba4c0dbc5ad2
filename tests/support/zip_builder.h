// Zip archives made by hand for tests: entries stored or deflated, with sizes and checksums that
// can be made to lie.
#ifndef TAVORIN_TESTS_SUPPORT_ZIP_BUILDER_H_
#define TAVORIN_TESTS_SUPPORT_ZIP_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace tavorin {

struct ZipPart {
  ZipPart(std::string n, std::string c, bool d = true, std::optional<std::uint32_t> size = {},
          std::optional<std::uint32_t> crc = {})
      : name(std::move(n)),
        content(std::move(c)),
        deflate(d),
        declared_size(size),
        declared_crc(crc) {}

  std::string name;
  std::string content;
  bool deflate = true;
  // What the directory says, when it is to differ from the truth.
  std::optional<std::uint32_t> declared_size;
  std::optional<std::uint32_t> declared_crc;
};

// The bytes of a zip archive of `parts`, in order.
std::string BuildZip(const std::vector<ZipPart>& parts);

// A workbook of the given sheets (name, sheet XML) with an optional sharedStrings part, as a
// spreadsheet would write it, deflated.
std::string BuildWorkbook(const std::vector<std::pair<std::string, std::string>>& sheets,
                          const std::string& shared_strings = "");

// The inflated bytes of the part `name` of the zip file at `path` of `fs`; "(missing)" when the
// zip has no such part.
std::string ReadZipPart(MemoryFileSystem& fs, const std::string& path, const std::string& name);

// The sheet XML around `rows` (the <row> elements).
std::string SheetXml(const std::string& rows);

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_ZIP_BUILDER_H_
