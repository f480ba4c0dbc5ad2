// Runs the exports, the imports and the restore over the fixture project once for every file
// operation they perform, with that operation failing, for each cause of failure that a project
// directory on a local or network drive meets, and checks what each failure leaves behind.
//
// The workbook import reads TAGNAME.XLSX on a thread of its own while it writes TAGNAME.NEW, so
// the order of its operations over all files differs from run to run; the order on each file does
// not, and the operation to fail is chosen as the k-th on one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "export/export_command.h"
#include "import/import_command.h"
#include "support/fault_injecting_file_system.h"
#include "support/memory_file_system.h"
#include "support/project_fixture.h"
#include "support/recording_ui.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr FileCause kCauses[] = {FileCause::kAccessDenied, FileCause::kSharingViolation,
                                 FileCause::kDiskFull, FileCause::kHardwareIo};

struct Command {
  const char* name;
  Outcome (*run)(Workspace&);
  // The files the command replaces when it succeeds.
  std::vector<const char*> changes;
};

void PrintTo(const Command& command, std::ostream* os) { *os << command.name; }

const Command kExport = {"export", [](Workspace& ws) { return ExportCommand(ws); }, {kFixtureCsv}};
const Command kImport = {
    "import", [](Workspace& ws) { return ImportCommand(ws); }, {kFixtureDatabase, kFixtureBackup}};
const Command kWorkbookExport = {
    "workbook_export",
    [](Workspace& ws) { return ExportCommand(ws, {.format = Format::kWorkbook}); },
    {kFixtureWorkbook}};
const Command kWorkbookImport = {
    "workbook_import",
    [](Workspace& ws) { return ImportCommand(ws, {.format = Format::kWorkbook}); },
    {kFixtureDatabase, kFixtureBackup}};
const Command kRestore = {"restore",
                          [](Workspace& ws) { return RestoreCommand(ws); },
                          {kFixtureDatabase, kFixtureBackup}};

constexpr const char* kProjectFiles[] = {kFixtureDatabase, kFixtureBackup, kFixtureCsv,
                                         kFixtureWorkbook, kFixtureDevices};

// The fixture project with every file operation going through the fault injector.
struct Project {
  MemoryFileSystem base;
  FaultInjectingFileSystem fs{base};
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kFixtureDirectory};

  Project() { AddFixtureProject(base); }
  std::string Bytes(const char* path) const {
    const std::string* bytes = base.FileBytes(path);
    return bytes == nullptr ? "<missing>" : *bytes;
  }
};

std::string Describe(const LoggedOperation& op) {
  return std::string(FileOperationName(op.operation)) + " " + op.path;
}

// The operations of `log` file by file, the files in the order of their first operation.
std::vector<std::vector<LoggedOperation>> OperationsByFile(
    const std::vector<LoggedOperation>& log) {
  std::vector<std::vector<LoggedOperation>> files;
  std::map<std::string, std::size_t> index;
  for (const LoggedOperation& op : log) {
    const auto [it, added] = index.emplace(op.path, files.size());
    if (added) files.emplace_back();
    files[it->second].push_back(op);
  }
  return files;
}

// A database file that passes the signature test and whose header counts only records that the
// file holds whole.
void ExpectValidDatabase(const std::string& db) {
  const std::unique_ptr<File> file = MemoryFileSystem::FileOf(kFixtureDatabase, db);
  ASSERT_TRUE(HasValidSignature(*file));
  ASSERT_GE(db.size(), kNextIndexOffset + 4) << "a signed database without its header";
  const std::int32_t next_index = ReadNextIndex(*file);
  EXPECT_GE(next_index, kFirstUserIndex);
  EXPECT_GE(db.size(), UserRecordOffset(next_index))
      << "the header counts " << next_index - kFirstUserIndex << " records, the file is "
      << db.size() << " bytes";
}

class FaultInjectionTest : public ::testing::TestWithParam<Command> {};

TEST_P(FaultInjectionTest, EveryFailingOperationLeavesTheProjectAsItWas) {
  const Command& command = GetParam();

  // The run without a fault: what the command does, operation by operation.
  Project clean;
  std::vector<std::string> before;
  for (const char* path : kProjectFiles) before.push_back(clean.Bytes(path));
  ASSERT_EQ(command.run(clean.ws), Outcome::kDone);
  ASSERT_EQ(clean.base.open_files(), 0);
  const std::vector<LoggedOperation> log = clean.fs.log();
  const std::int64_t operations = clean.fs.operations();
  for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
    const bool changes = std::count(command.changes.begin(), command.changes.end(),
                                    std::string_view(kProjectFiles[f])) > 0;
    EXPECT_EQ(clean.Bytes(kProjectFiles[f]) != before[f], changes) << kProjectFiles[f];
  }
  // The new file reaches the disk before it is swapped in, and nothing is written after: the
  // last three operations of all, on every thread (a thread that reads ahead has ended by then),
  // flush and close the file that the command created and replace the target by it.
  ASSERT_GE(operations, 3);
  const LoggedOperation& flush = log[operations - 3];
  const LoggedOperation& close = log[operations - 2];
  const LoggedOperation& replace = log[operations - 1];
  EXPECT_EQ(flush.operation, FileOperation::kFlush);
  EXPECT_EQ(close.operation, FileOperation::kClose);
  EXPECT_EQ(replace.operation, FileOperation::kReplace);
  EXPECT_EQ(close.path, flush.path);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const LoggedOperation& op) {
                            return op.operation == FileOperation::kOpen &&
                                   op.mode == OpenMode::kCreateNew && op.path == flush.path;
                          }),
            1)
      << flush.path << " is not a file that the command created";
  EXPECT_EQ(replace.path, command.changes.front());

  const std::vector<std::vector<LoggedOperation>> files = OperationsByFile(log);
  for (const std::vector<LoggedOperation>& file : files) {
    const std::string& path = file.front().path;
    for (std::size_t k = 1; k <= file.size(); ++k) {
      for (const FileCause cause : kCauses) {
        SCOPED_TRACE(std::string(command.name) + ": operation " + std::to_string(k) + " on " +
                     path + " (" + Describe(file[k - 1]) + ") fails with cause " +
                     std::to_string(static_cast<int>(cause)));
        Project p;
        p.fs.FailAtOperationOn(path, static_cast<std::int64_t>(k), cause);
        EXPECT_EQ(command.run(p.ws), Outcome::kFailed);
        ASSERT_TRUE(p.fs.injected().has_value());
        EXPECT_EQ(p.fs.injected()->path(), path);
        // The file's operations up to the failing one are those of the run without a fault.
        std::vector<std::string> expected, done;
        for (std::size_t i = 0; i < k; ++i) expected.push_back(Describe(file[i]));
        for (const LoggedOperation& op : p.fs.log()) {
          if (op.path == path && done.size() < k) done.push_back(Describe(op));
        }
        EXPECT_EQ(done, expected);

        // One file-error message, of the injected error; the question before it is the only
        // other message the user sees.
        std::vector<std::string> shown;
        for (const std::string& m : p.ui.messages) {
          if (m.rfind("question: ", 0) != 0) shown.push_back(m);
        }
        EXPECT_EQ(shown, std::vector<std::string>{"file-error: " + p.fs.injected()->message()});
        EXPECT_EQ(p.base.open_files(), 0);
        EXPECT_FALSE(p.ui.progress_open);

        // Every file of the project byte for byte as it was, the database a valid one, and no
        // file that the command made (temporary file, lock file) left behind.
        for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
          EXPECT_EQ(p.Bytes(kProjectFiles[f]), before[f]) << kProjectFiles[f];
        }
        ExpectValidDatabase(p.Bytes(kFixtureDatabase));
        for (const LoggedOperation& op : p.fs.log()) {
          const bool made =
              op.operation == FileOperation::kLock ||
              (op.operation == FileOperation::kOpen && op.mode != OpenMode::kReadOnly);
          if (made) {
            EXPECT_FALSE(p.base.Exists(op.path)) << op.path << " is left behind";
          }
        }
      }
    }
  }

  const std::int64_t runs = operations * static_cast<std::int64_t>(std::size(kCauses));
  RecordProperty("operations", static_cast<int>(operations));
  RecordProperty("runs", static_cast<int>(runs));
  std::printf("fault matrix of the %s: %lld operations on %zu files x %zu causes = %lld runs\n",
              command.name, static_cast<long long>(operations), files.size(), std::size(kCauses),
              static_cast<long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultInjectionTest,
                         ::testing::Values(kExport, kImport, kRestore, kWorkbookExport,
                                           kWorkbookImport),
                         [](const ::testing::TestParamInfo<Command>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavorin
