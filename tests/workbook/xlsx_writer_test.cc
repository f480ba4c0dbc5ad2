#include "workbook/xlsx_writer.h"
#include "support/gbk_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/zip_builder.h"

namespace tavorin {
namespace {

// The sheet markup of a workbook with one sheet whose columns are `columns`.
std::string SheetOf(std::span<const SheetColumn> columns) {
  MemoryFileSystem fs;
  fs.AddDirectory("/");
  {
    std::unique_ptr<File> file = fs.Open("/w.xlsx", OpenMode::kReplace);
    WorkbookWriter writer(*file);
    writer.BeginSheet("S", columns);
    writer.Finish();
    file->Close();
  }
  return ReadZipPart(fs, "/w.xlsx", "xl/worksheets/sheet1.xml");
}

// A spreadsheet refuses a whole workbook for a list of choices longer than 255 characters, so
// the writer leaves such a list out: 85 words of two characters (the first one Chinese) with
// their separators make 255, one character more is too many.
TEST(WorkbookWriterTest, ChoicesBeyond255CharactersGiveNoList) {
  std::vector<std::string> words;
  for (int i = 0; i < 85; ++i) words.push_back(S("中"_gbk) + static_cast<char>('A' + i % 26));
  std::vector<std::string_view> choices(words.begin(), words.end());
  const SheetColumn fits[] = {{"h", choices, true}};
  EXPECT_NE(SheetOf(fits).find("<dataValidation "), std::string::npos);
  words.back() += "x";
  choices.back() = words.back();
  const SheetColumn beyond[] = {{"h", choices, true}};
  const std::string sheet = SheetOf(beyond);
  EXPECT_EQ(sheet.find("<dataValidation"), std::string::npos) << sheet;
}

}  // namespace
}  // namespace tavorin
