// Rows of TAGNAME.CSV made from text, for the tests of the import.
#ifndef TAVORIN_TESTS_SUPPORT_CSV_FIXTURE_H_
#define TAVORIN_TESTS_SUPPORT_CSV_FIXTURE_H_

#include <string>

#include "import/csv_reader.h"
#include "support/memory_file_system.h"

namespace tavorin {

// The first row of a CSV file holding `bytes`.
inline TextRow ParseRow(const std::string& bytes) {
  const auto file = MemoryFileSystem::FileOf("/row.csv", bytes);
  CsvReader reader(*file);
  TextRow row;
  reader.Next(row);
  return TextRow(row);  // a copy, which holds its fields: the reader's buffer goes with it
}

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_CSV_FIXTURE_H_
