// What must hold of the files the commands write, checked by the fuzz targets. A violation prints
// the file, the line and the condition, and aborts, which the fuzzer reports as a finding.
#ifndef TAVORIN_FUZZ_FUZZ_CHECKS_H_
#define TAVORIN_FUZZ_FUZZ_CHECKS_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace tavorin {

// The bytes of a fuzz input as a string.
inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A database written by the import: a valid signature, a nextIndex of at least 26, exactly
// 12544 + 1024 * (nextIndex - 26) bytes, and every user record with the id of its index (never
// the free-slot id), a user tag type, and each of its text fields ending with a NUL inside its
// width. Returns nextIndex.
std::int32_t CheckImportedDatabase(const std::string& database);

// A TAGNAME.CSV written by the export (GBK, or UTF-8 with its byte-order mark): read back by the
// import's reader, every row is read whole, every row is a header row or a tag row of a user
// type, every tag row follows a header row of its type, and every row has the column count of its
// type's layout (each column followed by a comma). Texts that are not valid GBK may come back
// changed from a UTF-8 file (written as U+FFFD), never with a column more or less. Returns the
// number of tag rows.
std::int64_t CheckExportedCsv(const std::string& csv);

}  // namespace tavorin

#endif  // TAVORIN_FUZZ_FUZZ_CHECKS_H_
