// Writes the seed corpora of the fuzz targets into DIR/<target>/: the fixture project of the
// fault-injection tests, the example project (read from EXAMPLES), a few small damaged files, and
// the workbooks that the export writes of both projects, one of them again with its parts stored.
//
//   make_corpus EXAMPLES DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/project.h"
#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"
#include "support/project_fixture.h"
#include "support/zip_builder.h"
#include "tagdb/database.h"
#include "workbook/zip_reader.h"

namespace tavorin {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteSeed(const std::string& dir, const std::string& target, const std::string& name,
               const std::string& bytes) {
  std::ofstream(dir + "/" + target + "/" + name, std::ios::binary) << bytes;
}

// The input of the import target: the DEVICE.DRV part's length, that part, the TAGNAME.CSV.
std::string ImportInput(const std::string& devices, const std::string& csv) {
  std::string input;
  input += static_cast<char>(devices.size() & 0xFF);
  input += static_cast<char>(devices.size() >> 8 & 0xFF);
  return input + devices + csv;
}

// The input of the merge target: the tags the header announces, the user area's length, the user
// area, the TAGNAME.CSV.
std::string MergeInput(std::int32_t announced, const std::string& area, const std::string& csv) {
  std::string input;
  input += static_cast<char>(announced & 0xFF);
  input += static_cast<char>(announced >> 8 & 0xFF);
  input += static_cast<char>(area.size() & 0xFF);
  input += static_cast<char>(area.size() >> 8 & 0xFF);
  return input + area + csv;
}

// The same workbook with every part stored, not deflated, in the same order.
std::string StoredWorkbook(const std::string& workbook) {
  const std::unique_ptr<File> file = MemoryFileSystem::FileOf("/TAGNAME.XLSX", workbook);
  ZipReader zip(*file);
  std::vector<ZipPart> parts;
  for (const ZipEntry& entry : zip.entries()) {
    const std::unique_ptr<ByteSource> source = zip.Open(entry);
    std::string content;
    char buffer[4096];
    while (const std::size_t n = source->Read(buffer, sizeof buffer)) content.append(buffer, n);
    parts.emplace_back(entry.name, content, false);
  }
  return BuildZip(parts);
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_corpus EXAMPLES DIR\n");
    return 2;
  }
  const std::string examples = argv[1];
  const std::string dir = argv[2];
  const std::string fixture_devices = FixtureDeviceFile();
  const std::string fixture_database = ImportedDatabaseBytes(FixtureTags(0));
  const std::string fixture_csv = ExportedCsv(fixture_database, fixture_devices);
  const std::string example_devices = ReadFile(examples + "/DEVICE.DRV");
  const std::string example_csv = ReadFile(examples + "/TAGNAME.CSV");
  const std::string example_database = ReadFile(examples + "/TAGNAME.DB");

  WriteSeed(dir, "import_fuzzer", "fixture", ImportInput(fixture_devices, fixture_csv));
  WriteSeed(dir, "import_fuzzer", "example", ImportInput(example_devices, example_csv));
  WriteSeed(dir, "import_fuzzer", "utf8",
            ImportInput({}, "\xEF\xBB\xBF" + fixture_csv.substr(0, fixture_csv.find('\n', 200))));
  WriteSeed(dir, "import_fuzzer", "quotes", ImportInput({}, "\"a,\"\"b\"\"\r\n\"x\ny\",\r\n"));

  WriteSeed(dir, "export_fuzzer", "fixture", fixture_database);
  WriteSeed(dir, "export_fuzzer", "two-records",
            fixture_database.substr(0, kUserAreaOffset + 2 * TagRecord::kSize));
  WriteSeed(dir, "export_fuzzer", "header", fixture_database.substr(0, 256));

  // The merge: the fixture's database with its export, and with the example's CSV (new tags).
  const std::string fixture_area = fixture_database.substr(kUserAreaOffset);
  WriteSeed(dir, "merge_fuzzer", "fixture",
            MergeInput(NextIndexOf(fixture_database) - kFirstUserIndex, fixture_area, fixture_csv));
  WriteSeed(dir, "merge_fuzzer", "added",
            MergeInput(NextIndexOf(fixture_database) - kFirstUserIndex, fixture_area, example_csv));
  WriteSeed(dir, "merge_fuzzer", "free-slots",
            MergeInput(2, std::string(4, '\xFF') + fixture_area.substr(4), fixture_csv));

  WriteSeed(dir, "device_table_fuzzer", "fixture", fixture_devices);
  WriteSeed(dir, "device_table_fuzzer", "example", example_devices);

  WriteSeed(dir, "config_fuzzer", "default", ConfigFileBytes(DefaultProjectDirectory()));
  WriteSeed(dir, "config_fuzzer", "posix", ConfigFileBytes("/home/engineer/工程"_gbk));
  WriteSeed(dir, "config_fuzzer", "short", ConfigFileBytes("C:\\").substr(0, 24));

  const std::string fixture_workbook = ExportedWorkbook(fixture_database, fixture_devices);
  WriteSeed(dir, "workbook_fuzzer", "fixture", fixture_workbook);
  WriteSeed(dir, "workbook_fuzzer", "stored", StoredWorkbook(fixture_workbook));
  WriteSeed(dir, "workbook_fuzzer", "example", ExportedWorkbook(example_database, example_devices));
  return 0;
}

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) { return tavorin::Main(argc, argv); }
