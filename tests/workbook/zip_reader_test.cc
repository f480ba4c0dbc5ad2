#include "workbook/zip_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/zip_builder.h"
#include "workbook/xlsx_reader.h"
#include "workbook/zip_writer.h"

namespace tavorin {
namespace {

// Parts a little longer than one step of the reader's inflating, of markup that repeats a few
// rows: in many of them the last input bytes are taken while the step's output is full, and the
// last bytes of the part come only after.
TEST(ZipReaderTest, PartsJustLongerThanAStepComeBackWhole) {
  std::mt19937 random(11);
  std::vector<ZipPart> parts;
  for (int i = 0; i < 48; ++i) {
    std::vector<std::string> rows(1 + i % 3);
    for (std::string& row : rows) {
      row = "<row r=\"" + std::to_string(random() % 100000) + "\"><c t=\"s\"><v>" +
            std::to_string(random() % 40) + "</v></c></row>";
    }
    std::string markup;
    for (std::size_t k = 0; markup.size() < 256 * 1024 + 3; ++k) markup += rows[k % rows.size()];
    markup.resize(256 * 1024 + 1 + random() % 3);
    parts.emplace_back("part" + std::to_string(i), markup);
  }
  MemoryFileSystem fs;
  fs.SetFile("/w.zip", BuildZip(parts));
  for (const ZipPart& part : parts) {
    std::string read;
    EXPECT_NO_THROW(read = ReadZipPart(fs, "/w.zip", part.name)) << part.name;
    EXPECT_TRUE(read == part.content) << part.name;
  }
}

}  // namespace
}  // namespace tavorin
