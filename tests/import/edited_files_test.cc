// Files as editors save them: columns moved, deleted and inserted in a CSV and in a workbook's
// sheets, read by the names of their header row, and a CSV saved as UTF-8 without a byte-order
// mark, give the records of the file as the export wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "check/check_command.h"
#include "check/check_report.h"
#include "import/csv_reader.h"
#include "import/import_command.h"
#include "support/gbk_text.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/project_fixture.h"
#include "support/zip_builder.h"

namespace tavorin {
namespace {

using Cells = std::vector<std::string>;

// The rows of a CSV as their texts.
std::vector<Cells> Rows(const std::string& csv) {
  const auto file = MemoryFileSystem::FileOf("/t.csv", csv);
  CsvReader reader(*file);
  std::vector<Cells> rows;
  TextRow row;
  while (reader.Next(row)) {
    rows.emplace_back();
    for (int n = 1; n <= row.field_count(); ++n) rows.back().emplace_back(row.Field(n));
  }
  return rows;
}

// The CSV of `rows`, every field quoted.
std::string Csv(const std::vector<Cells>& rows) {
  std::string csv;
  for (const Cells& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) csv += ',';
      csv += '"';
      for (const char c : row[i]) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
      csv += '"';
    }
    csv += "\r\n";
  }
  return csv;
}

// A workbook of one sheet per header row of `rows`, with the rows up to the next header row.
std::string Workbook(const std::vector<Cells>& rows) {
  const auto escaped = [](const std::string& gbk) {
    std::string out;
    for (const char c : GbkToUtf8(gbk)) {
      if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else {
        out += c;
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> sheets;
  std::string xml;
  for (const Cells& row : rows) {
    const bool header = row.size() > 1 && row[1] == S("变量类型"_gbk);
    if (header && !xml.empty()) {
      sheets.emplace_back("S" + std::to_string(sheets.size() + 1), SheetXml(xml));
      xml.clear();
    }
    xml += "<row>";
    for (const std::string& cell : row) {
      xml += "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped(cell) + "</t></is></c>";
    }
    xml += "</row>";
  }
  sheets.emplace_back("S" + std::to_string(sheets.size() + 1), SheetXml(xml));
  return BuildWorkbook(sheets);
}

// Applies `edit` to the cells of every header row and of every tag row (as the header row above
// it had its cells): `edit` gets the header's cells and edits the row, header or not, in step.
std::vector<Cells> Edited(std::vector<Cells> rows,
                          const std::function<void(const Cells& header, Cells& row)>& edit) {
  Cells header;
  for (Cells& row : rows) {
    if (row.size() > 1 && row[1] == S("变量类型"_gbk)) header = row;
    edit(header, row);
  }
  return rows;
}

std::size_t IndexOf(const Cells& header, std::string_view name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

class EditedFilesTest : public ::testing::Test, public ProjectFixture {
 protected:
  EditedFilesTest() {
    Set("DEVICE.DRV", FixtureDeviceFile());
    exported_ = Rows(ExportedCsv(ImportedDatabaseBytes(FixtureTags(1)), FixtureDeviceFile()));
  }

  // Imports `bytes` as TAGNAME.CSV or TAGNAME.XLSX into a project without a database; the
  // database's bytes and the warning.
  std::pair<std::string, std::string> Import(const std::string& bytes, Format format) {
    ProjectFixture p;
    p.Set("DEVICE.DRV", FixtureDeviceFile());
    p.Set(format == Format::kCsv ? "TAGNAME.CSV" : "TAGNAME.XLSX", bytes);
    Workspace ws = p.workspace();
    const Outcome outcome = ImportCommand(ws, {format});
    EXPECT_NE(outcome, Outcome::kFailed) << (p.ui.messages.empty() ? "" : p.ui.messages[0]);
    // The check names what the import warns of.
    CheckResult result;
    EXPECT_EQ(CheckCommand(ws, result, format), Outcome::kDone);
    const std::string warning = p.ui.ReportBody();
    EXPECT_EQ(result.findings_text, warning);
    return {*p.Get("TAGNAME.DB"), warning};
  }

  std::vector<Cells> exported_;
};

TEST_F(EditedFilesTest, MovedDeletedAndInsertedColumnsAreReadByName) {
  const auto swap_3_4 = [](const Cells&, Cells& row) {
    if (row.size() > 3) std::swap(row[2], row[3]);
  };
  const auto swap_name_and_last = [](const Cells& header, Cells& row) {
    const std::size_t end = IndexOf(header, "");  // the empty cell behind the last column
    std::swap(row[0], row[end - 1]);
  };
  const auto delete_group = [](const Cells& header, Cells& row) {
    const std::size_t at = IndexOf(header, S("报警组名"_gbk));
    if (at < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto blank_group = [](const Cells& header, Cells& row) {
    const std::size_t at = IndexOf(header, S("报警组名"_gbk));
    if (at < row.size() && row[1] != S("变量类型"_gbk)) row[at].clear();
  };
  const auto insert_note = [](const Cells& header, Cells& row) {
    (void)header;
    const bool is_header = row[1] == S("变量类型"_gbk);
    row.insert(row.begin() + 2, is_header ? S("备注"_gbk) : "note, text");
  };
  for (const Format format : {Format::kCsv, Format::kWorkbook}) {
    SCOPED_TRACE(format == Format::kCsv ? "csv" : "workbook");
    const auto bytes = [format](const std::vector<Cells>& rows) {
      return format == Format::kCsv ? Csv(rows) : Workbook(rows);
    };
    const auto [original, original_warning] = Import(bytes(exported_), format);
    EXPECT_EQ(original_warning, "");
    const auto [blanked, blanked_warning] = Import(bytes(Edited(exported_, blank_group)), format);
    EXPECT_EQ(blanked_warning, "");
    const struct {
      const char* name;
      std::function<void(const Cells&, Cells&)> edit;
      const std::string& database;
      std::string first_finding;
    } cases[] = {
        {"columns 3 and 4 swapped", swap_3_4, original,
         S("的表头各列与内存离散的列相同而顺序不同，其下内存离散各行按列名读取。"_gbk)},
        {"the name and the last column swapped", swap_name_and_last, original,
         S("的表头各列与内存离散的列相同而顺序不同，其下内存离散各行按列名读取。"_gbk)},
        {"a column deleted", delete_group, blanked,
         S("的表头缺少“报警组名”列，其下内存离散各行按列名读取，缺少的列按默认值导入。"_gbk)},
        {"a column inserted", insert_note, original,
         S("的表头“备注”不是内存离散的列，这些列未导入，其下内存离散各行按列名读取。"_gbk)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto [database, warning] = Import(bytes(Edited(exported_, c.edit)), format);
      EXPECT_EQ(database, c.database);
      const std::string first_place =
          format == Format::kCsv ? S("第1行"_gbk) : S("工作表“S1”第1行"_gbk);
      EXPECT_EQ(warning.substr(0, warning.find('\n')), first_place + c.first_finding)
          << GbkToUtf8(warning);
      // One finding for each header row, and nothing else.
      const auto lines = std::count(warning.begin(), warning.end(), '\n') + 1;
      const auto headers = std::count_if(exported_.begin(), exported_.end(), [](const Cells& r) {
        return r.size() > 1 && r[1] == S("变量类型"_gbk);
      });
      EXPECT_EQ(lines, headers) << GbkToUtf8(warning);
    }
  }
}

TEST_F(EditedFilesTest, Utf8WithoutAMarkGivesTheDatabaseOfItsGbkOriginal) {
  const std::string gbk = Csv(exported_);
  const std::string utf8 = GbkToUtf8(gbk);
  ASSERT_NE(gbk, utf8);
  const auto [original, original_warning] = Import(gbk, Format::kCsv);
  EXPECT_EQ(original_warning, "");
  const auto [database, warning] = Import(utf8, Format::kCsv);
  EXPECT_EQ(database, original);
  const std::string notice =
      S("文件没有字节顺序标记（BOM），但其内容是有效的UTF-8，已按UTF-8读取。"_gbk);
  EXPECT_EQ(warning, notice);

  // The check's report names the encoding that it read.
  ProjectFixture p;
  p.Set("DEVICE.DRV", FixtureDeviceFile());
  for (const auto& [bytes, encoding] : {std::pair{gbk, "GBK"}, std::pair{utf8, "UTF-8"}}) {
    p.Set("TAGNAME.CSV", bytes);
    Workspace ws = p.workspace();
    CheckResult result;
    ASSERT_EQ(CheckCommand(ws, result), Outcome::kDone);
    EXPECT_NE(CheckReport(result).find(S("TAGNAME.CSV按"_gbk) + encoding + S("编码读取。"_gbk)),
              std::string::npos);
  }

  // GBK that is valid UTF-8 by chance: words such as 时 (CA B1) and 只写 (D6 BB D0 B4) are, but
  // no type text and no header text is, so a file with a tag row in its first piece is GBK.
  for (int t = 0; t < kUserTagTypes; ++t) {
    const std::string text(TagTypeText(static_cast<TagType>(t)));
    EXPECT_FALSE(CsvReader(*MemoryFileSystem::FileOf("/t.csv", text)).utf8()) << GbkToUtf8(text);
  }
  const std::string tag_row = S("时,内存离散,只写,\r\n"_gbk);
  EXPECT_FALSE(CsvReader(*MemoryFileSystem::FileOf("/a.csv", tag_row)).utf8());
  // Without a tag row the rule takes such a file as UTF-8, with the notice: what it reads is no
  // tag row either way.
  EXPECT_TRUE(CsvReader(*MemoryFileSystem::FileOf("/b.csv", S("时,只写\r\n"_gbk))).utf8());
}

// The merge reads the columns by their names too; a column that the file lacks keeps the
// database's value there.
TEST_F(EditedFilesTest, TheMergeReadsMovedAndDeletedColumnsByName) {
  const std::string database = ImportedDatabaseBytes(FixtureTags(1));
  const auto swap_3_4 = [](const Cells&, Cells& row) {
    if (row.size() > 3) std::swap(row[2], row[3]);
  };
  const auto delete_group = [](const Cells& header, Cells& row) {
    const std::size_t at = IndexOf(header, S("报警组名"_gbk));
    if (at < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const struct {
    std::function<void(const Cells&, Cells&)> edit;
    std::string first_finding;
  } cases[] = {
      {swap_3_4,
       S("第1行的表头各列与内存离散的列相同而顺序不同，其下内存离散各行按列名读取。"_gbk)},
      {delete_group, S("第1行的表头缺少“报警组名”列，其下内存离散各行按列名读取，"
                       "缺少的列在已有变量中保留原值，在新增变量中按默认值导入。"_gbk)},
  };
  for (const auto& c : cases) {
    ProjectFixture p;
    p.Set("DEVICE.DRV", FixtureDeviceFile());
    p.Set("TAGNAME.DB", database);
    p.Set("TAGNAME.CSV", Csv(Edited(exported_, c.edit)));
    Workspace ws = p.workspace();
    EXPECT_EQ(ImportCommand(ws, {.merge = true}), Outcome::kWarned);  // the header's notice
    EXPECT_EQ(*p.Get("TAGNAME.DB"), database);
    const std::string report = p.ui.ReportBody();
    EXPECT_EQ(report.substr(0, report.find('\n')), c.first_finding) << GbkToUtf8(report);
  }
}

}  // namespace
}  // namespace tavorin
