// Runs the export and the import over the fixture project once for every file operation they
// perform, with that operation failing, for each cause of failure that a project directory on a
// local or network drive meets, and checks what each failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "export/export_command.h"
#include "import/import_command.h"
#include "support/fault_injecting_file_system.h"
#include "support/fixture_project.h"
#include "support/memory_file_system.h"
#include "support/recording_ui.h"
#include "tagdb/coding.h"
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
const Command kRestore = {"restore",
                          [](Workspace& ws) { return RestoreCommand(ws); },
                          {kFixtureDatabase, kFixtureBackup}};

constexpr const char* kProjectFiles[] = {kFixtureDatabase, kFixtureBackup, kFixtureCsv,
                                         kFixtureDevices};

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

// A database file that passes the signature test and whose header counts only records that the
// file holds whole.
void ExpectValidDatabase(const std::string& db) {
  SignatureBlock block{};
  std::copy_n(db.begin(), std::min(db.size(), block.size()), block.begin());
  ASSERT_TRUE(db.size() >= kSignatureComparedBytes && IsValidSignature(block));
  ASSERT_GE(db.size(), kNextIndexOffset + 4) << "a signed database without its header";
  const std::int32_t next_index =
      DecodeInt32(reinterpret_cast<const std::uint8_t*>(db.data()) + kNextIndexOffset);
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
  // The new file reaches the disk before it is swapped in, and nothing is written after.
  ASSERT_GE(operations, 3);
  EXPECT_EQ(log[operations - 3].operation, FileOperation::kFlush);
  EXPECT_EQ(log[operations - 2].operation, FileOperation::kClose);
  EXPECT_EQ(log[operations - 1].operation, FileOperation::kReplace);

  for (std::int64_t n = 1; n <= operations; ++n) {
    for (const FileCause cause : kCauses) {
      SCOPED_TRACE(std::string(command.name) + ": operation " + std::to_string(n) + " (" +
                   Describe(log[n - 1]) + ") fails with cause " +
                   std::to_string(static_cast<int>(cause)));
      Project p;
      p.fs.FailAt(n, cause);
      EXPECT_EQ(command.run(p.ws), Outcome::kFailed);
      ASSERT_TRUE(p.fs.injected().has_value());
      EXPECT_EQ(p.fs.injected()->path(), log[n - 1].path);

      // One file-error message, of the injected error; the question before it is the only other
      // message the user sees.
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
        const bool made = op.operation == FileOperation::kLock ||
                          (op.operation == FileOperation::kOpen && op.mode != OpenMode::kReadOnly);
        if (made) {
          EXPECT_FALSE(p.base.Exists(op.path)) << op.path << " is left behind";
        }
      }
    }
  }

  const std::int64_t runs = operations * static_cast<std::int64_t>(std::size(kCauses));
  RecordProperty("operations", static_cast<int>(operations));
  RecordProperty("runs", static_cast<int>(runs));
  std::printf("fault matrix of the %s: %lld operations x %zu causes = %lld runs\n", command.name,
              static_cast<long long>(operations), std::size(kCauses), static_cast<long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultInjectionTest,
                         ::testing::Values(kExport, kImport, kRestore),
                         [](const ::testing::TestParamInfo<Command>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavorin
