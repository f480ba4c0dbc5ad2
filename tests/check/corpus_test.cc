// Properties of the check over the seed corpora of the fuzz targets and the example project: the
// check predicts the import's warning and exit exactly, and finds nothing in what the export
// writes but a database's own inconsistencies, which the import keeps as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "check/check_command.h"
#include "export/export_command.h"
#include "import/import_command.h"
#include "support/findings.h"
#include "support/gbk_text.h"
#include "support/project_files.h"
#include "support/project_fixture.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, with no line-end translation. A path that cannot be
// opened yields an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code overload makes a missing directory an empty list instead of an exception, which
// lets the tests skip when there is no corpus. Directory order is unspecified, so the sort keeps
// runs and their traces in the same order.
std::vector<fs::path> Files(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path kRoot = TAVORIN_SOURCE_DIR;

// A project of `files`; the check of `format` and the import of it on a copy agree.
void ExpectTheCheckPredictsTheImport(const std::vector<std::pair<std::string, std::string>>& files,
                                     Format format) {
  // Two projects with the same files, so that nothing the import does to its own can reach the
  // check, or the reverse.
  ProjectFixture check;
  ProjectFixture import;
  for (const auto& [name, bytes] : files) {
    check.Set(name, bytes);
    import.Set(name, bytes);
  }
  Workspace check_ws = check.workspace();
  CheckResult result;
  const Outcome checked = CheckCommand(check_ws, result, format);
  import.ui.answer = true;
  Workspace import_ws = import.workspace();
  const Outcome imported = ImportCommand(import_ws, {format});
  if (checked != Outcome::kDone) {  // a file that the check cannot read, the import refuses
    EXPECT_EQ(imported, Outcome::kFailed);
    // The check must show exactly one message, equal to the last one of the import; what the
    // import showed before that is not compared.
    EXPECT_EQ(check.ui.messages,
              std::vector<std::string>(import.ui.messages.end() - 1, import.ui.messages.end()));
    return;
  }
  // A fatal failure here leaves only this helper; the calling test goes on with its next case.
  ASSERT_NE(imported, Outcome::kFailed) << import.ui.messages.back();
  // Agreement goes both ways: findings without a warning fail, and so does a warning without
  // findings. The texts must then match to the byte.
  EXPECT_EQ(result.findings > 0, imported == Outcome::kWarned);
  EXPECT_EQ(result.findings_text, import.ui.ReportBody());
}

TEST(CorpusTest, TheCheckPredictsTheImportForEverySeed) {
  const std::vector<fs::path> csvs = Files(kRoot / "fuzz/corpus/import_fuzzer");
  const std::vector<fs::path> workbooks = Files(kRoot / "fuzz/corpus/workbook_fuzzer");
  if (csvs.empty() || workbooks.empty()) GTEST_SKIP() << "no corpus at " << kRoot;
  const std::string database = ImportedDatabaseBytes(FixtureTags(0));
  for (const fs::path& path : csvs) {
    SCOPED_TRACE(path.string());
    // The input of the import target: the length of DEVICE.DRV (2 bytes), it, then the CSV.
    const std::string input = ReadAll(path);
    // Guards the two length bytes read below and keeps size() - 2 from wrapping around.
    ASSERT_GE(input.size(), 2u);
    // The length is little-endian and is cut to what follows it: bytes 05 01 give 0x0105 = 261,
    // but in a seed of 12 bytes device_size becomes 10 and the CSV is empty. The casts keep bytes
    // from 0x80 up from turning negative.
    const std::size_t device_size = std::min<std::size_t>(
        static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8,
        input.size() - 2);
    const std::string devices = input.substr(2, device_size);
    const std::string csv = input.substr(2 + device_size);
    ExpectTheCheckPredictsTheImport({{"DEVICE.DRV", devices}, {"TAGNAME.CSV", csv}}, Format::kCsv);
    // The same CSV again, now over an existing database.
    ExpectTheCheckPredictsTheImport(
        {{"DEVICE.DRV", devices}, {"TAGNAME.CSV", csv}, {"TAGNAME.DB", database}}, Format::kCsv);
    ExpectTheCheckPredictsTheImport({{"DEVICE.DRV", devices}, {"TAGNAME.DB", database}},
                                    Format::kCsv);  // no file: both refuse
    // An empty CSV that exists, unlike the absent one above.
    ExpectTheCheckPredictsTheImport(
        {{"DEVICE.DRV", devices}, {"TAGNAME.CSV", ""}, {"TAGNAME.DB", database}}, Format::kCsv);
  }
  for (const fs::path& path : workbooks) {
    SCOPED_TRACE(path.string());
    ExpectTheCheckPredictsTheImport({{"DEVICE.DRV", FixtureDeviceFile()},
                                     {"TAGNAME.XLSX", ReadAll(path)},
                                     {"TAGNAME.DB", database}},
                                    Format::kWorkbook);
  }
}

TEST(CorpusTest, TheCheckOfAnExportFindsOnlyTheDatabasesOwnFlaws) {
  std::vector<std::pair<std::string, std::string>> projects;  // database, devices
  for (const fs::path& path : Files(kRoot / "fuzz/corpus/export_fuzzer")) {
    projects.emplace_back(ReadAll(path), FixtureDeviceFile());
  }
  // Tested before the two fixed projects are added, since after them the list is never empty.
  if (projects.empty()) GTEST_SKIP() << "no corpus at " << kRoot;
  projects.emplace_back(ReadAll(kRoot / "examples/TAGNAME.DB"),
                        ReadAll(kRoot / "examples/DEVICE.DRV"));
  projects.emplace_back(ImportedDatabaseBytes(FixtureTags(0)), FixtureDeviceFile());
  for (std::size_t i = 0; i < projects.size(); ++i) {
    SCOPED_TRACE("project " + std::to_string(i));
    for (const ExportOptions& options :
         {ExportOptions{}, ExportOptions{.encoding = CsvEncoding::kUtf8},
          ExportOptions{.format = Format::kWorkbook}}) {
      // A new project for each set of options, so no earlier export is left in it.
      ProjectFixture p;
      p.Set("TAGNAME.DB", projects[i].first);
      p.Set("DEVICE.DRV", projects[i].second);
      Workspace ws = p.workspace();
      if (ExportCommand(ws, options) != Outcome::kDone) continue;  // nothing to export
      CheckResult result;
      // Runs on the workspace just exported to, so it reads the file written there beside its
      // source database.
      ASSERT_EQ(CheckCommand(ws, result, options.format), Outcome::kDone);
      ExpectOnlyTheDatabasesOwnFindings(result.findings_text);
      const std::string file = options.format == Format::kCsv ? "TAGNAME.CSV" : "TAGNAME.XLSX";
      // The exported file goes back with the original database and devices, so the import meets
      // the tags it came from.
      ExpectTheCheckPredictsTheImport({{"TAGNAME.DB", projects[i].first},
                                       {"DEVICE.DRV", projects[i].second},
                                       {file, *p.Get(file)}},
                                      options.format);
    }
  }
}

}  // namespace
}  // namespace tavorin
