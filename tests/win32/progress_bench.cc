// How much the progress window costs the export: the export of a generated project of N tags,
// timed with a user interface that shows no progress, with the progress window as the program
// shows it, and with a progress window that paints every update. Prints the times and their
// ratios to the first; not a test.
//
//   tavorin-progress-bench.exe [N] [WORK_DIR]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/project.h"
#include "base/file_services.h"
#include "base/gbk.h"
#include "base/wide_text.h"
#include "export/export_command.h"
#include "support/gbk_text.h"
#include "support/project_files.h"
#include "support/quiet_ui.h"
#include "tagdb/database.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"
#include "win32/progress_window.h"
#include "win32/window_ui.h"

namespace tavorin {
namespace {

double Seconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

int Main(int argc, wchar_t** argv) {
  const int tags = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / L"tavorin-progress-bench";
  std::filesystem::create_directories(dir);
  FileSystem& fs = PlatformFileSystem();
  const std::string gbk_dir = win32::WideToGbk(dir.wstring()).value();
  const std::string database = gbk_dir + "\\TAGNAME.DB";
  std::vector<TagRecord> records;
  for (int i = 0; i < tags; ++i) {
    records.push_back(MakeTag(TagType::kMemoryInteger, S("变量"_gbk) + std::to_string(i)));
  }
  WriteImportedDatabase(fs, database, records);

  QuietUi quiet;
  Workspace quiet_ws{fs, quiet, gbk_dir, gbk_dir};
  const double without = Seconds([&] { ExportCommand(quiet_ws); });

  win32::ProgressWindow throttled;
  win32::WindowUi throttled_ui(nullptr, &throttled);
  Workspace throttled_ws{fs, throttled_ui, gbk_dir, gbk_dir};
  const double with = Seconds([&] { ExportCommand(throttled_ws); });

  win32::ProgressWindow every(nullptr, std::chrono::milliseconds(0));
  win32::WindowUi every_ui(nullptr, &every);
  Workspace every_ws{fs, every_ui, gbk_dir, gbk_dir};
  const double painted = Seconds([&] { ExportCommand(every_ws); });

  std::printf("export of %d tags: %.3f s without progress window\n", tags, without);
  std::printf("  with the progress window: %.3f s (%.2fx)\n", with, with / without);
  std::printf("  painting every update:    %.3f s (%.2fx)\n", painted, painted / without);
  return 0;
}

}  // namespace
}  // namespace tavorin

int wmain(int argc, wchar_t** argv) { return tavorin::Main(argc, argv); }
