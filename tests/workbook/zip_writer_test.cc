#include "workbook/zip_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/zip_builder.h"
#include "workbook/xlsx_reader.h"
#include "workbook/zip_reader.h"

namespace tavorin {
namespace {

// Parts many times longer than the pieces that the writer deflates on its own (markup, bytes
// that do not compress, nothing at all), written in pieces of odd sizes: the same zip with one
// thread and with three, and every part back as it was written.
TEST(ZipWriterTest, LongPartsComeBackWholeAndTheSameWhateverTheThreads) {
  std::mt19937 random(7);
  std::string markup;
  while (markup.size() < 1500000) {
    markup += "<row r=\"" + std::to_string(random() % 100000) + "\"><c t=\"s\"><v>" +
              std::to_string(random() % 40) + "</v></c></row>";
  }
  std::string noise(700000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string parts[] = {markup, "", noise, "<small/>"};

  std::string zips[2];
  for (const unsigned threads : {1u, 3u}) {
    MemoryFileSystem fs;
    fs.AddDirectory("/");
    {
      std::unique_ptr<File> file = fs.Open("/w.zip", OpenMode::kReplace);
      ZipWriter zip(*file, threads);
      for (std::size_t i = 0; i < std::size(parts); ++i) {
        zip.BeginEntry("part" + std::to_string(i));
        std::string_view rest = parts[i];
        for (std::size_t n = 1; !rest.empty(); n = n * 7 % 300007) {
          const std::string_view piece = rest.substr(0, n);
          zip.Write(piece);
          rest.remove_prefix(piece.size());
        }
        zip.EndEntry();
      }
      zip.Finish();
      file->Close();
    }
    for (std::size_t i = 0; i < std::size(parts); ++i) {
      EXPECT_EQ(ReadZipPart(fs, "/w.zip", "part" + std::to_string(i)), parts[i]) << i;
    }
    zips[threads == 1 ? 0 : 1] = *fs.FileBytes("/w.zip");
  }
  EXPECT_EQ(zips[0], zips[1]);
  EXPECT_LT(zips[0].size(), markup.size() / 4 + noise.size() + 1000);
}

}  // namespace
}  // namespace tavorin
