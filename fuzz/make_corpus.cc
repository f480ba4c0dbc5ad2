// Writes the seed corpora of the fuzz targets into DIR/<target>/: the fixture project of the
// fault-injection tests, the example project (read from EXAMPLES), and a few small damaged files.
//
//   make_corpus EXAMPLES DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/project.h"
#include "base/gbk.h"
#include "support/fixture_project.h"
#include "support/project_files.h"
#include "tagdb/database.h"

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

  WriteSeed(dir, "import_fuzzer", "fixture", ImportInput(fixture_devices, fixture_csv));
  WriteSeed(dir, "import_fuzzer", "example", ImportInput(example_devices, example_csv));
  WriteSeed(dir, "import_fuzzer", "utf8",
            ImportInput({}, "\xEF\xBB\xBF" + fixture_csv.substr(0, fixture_csv.find('\n', 200))));
  WriteSeed(dir, "import_fuzzer", "quotes", ImportInput({}, "\"a,\"\"b\"\"\r\n\"x\ny\",\r\n"));

  WriteSeed(dir, "export_fuzzer", "fixture", fixture_database);
  WriteSeed(dir, "export_fuzzer", "two-records",
            fixture_database.substr(0, kUserAreaOffset + 2 * TagRecord::kSize));
  WriteSeed(dir, "export_fuzzer", "header", fixture_database.substr(0, 256));

  WriteSeed(dir, "device_table_fuzzer", "fixture", fixture_devices);
  WriteSeed(dir, "device_table_fuzzer", "example", example_devices);

  WriteSeed(dir, "config_fuzzer", "default", ConfigFileBytes(DefaultProjectDirectory()));
  WriteSeed(dir, "config_fuzzer", "posix", ConfigFileBytes("/home/engineer/工程"_gbk));
  WriteSeed(dir, "config_fuzzer", "short", ConfigFileBytes("C:\\").substr(0, 24));
  return 0;
}

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) { return tavorin::Main(argc, argv); }
