// Runs the exports, the imports, the merges and the restore over the fixture project once for every
// file operation they perform, with that operation failing, for each cause of failure that a
// project directory on a local or network drive meets, and checks what each failure leaves behind:
// every file of the project the old one or the new one, byte for byte, and a state that the next
// command finishes or has undone. The replacement of TAGNAME.DB that keeps TAGNAME.BAK is a series
// of steps (a rename to TAGNAME.SWP, a link or a flushed copy, a rename over the backup, a rename
// over the database), each failing on its own; a failing link is what a file system without links
// does, and the commands then go on with a copy. The imports and the restore also run where there
// are no links at all, so that every step of the copy fails too.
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

#include "app/project.h"
#include "base/packed_file.h"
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
  bool links = true;  // whether the file system has hard links
  // Whether the project holds all ten generations, so that the command prunes the oldest.
  bool generations = false;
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
// A merge of the fixture warns of the curves of its CSV, which draw tags that neither the CSV nor
// the database has: that is its kDone here.
Outcome Merged(Outcome outcome) { return outcome == Outcome::kWarned ? Outcome::kDone : outcome; }
const Command kMerge = {"merge",
                        [](Workspace& ws) {
                          return Merged(ImportCommand(ws, {.merge = true, .delete_missing = true}));
                        },
                        {kFixtureDatabase, kFixtureBackup}};
const Command kWorkbookMerge = {
    "workbook_merge",
    [](Workspace& ws) {
      return Merged(ImportCommand(ws, {.format = Format::kWorkbook, .merge = true}));
    },
    {kFixtureDatabase, kFixtureBackup}};
const Command kRestore = {"restore",
                          [](Workspace& ws) { return RestoreCommand(ws); },
                          {kFixtureDatabase, kFixtureBackup}};
Command WithoutLinks(Command command, const char* name) {
  command.name = name;
  command.links = false;
  return command;
}
const Command kImportWithoutLinks = WithoutLinks(kImport, "import_without_links");
Command WithGenerations(Command command, const char* name) {
  command.name = name;
  command.generations = true;
  return command;
}
const Command kImportWithGenerations = WithGenerations(kImport, "import_with_generations");
const Command kRestoreWithGenerations = WithGenerations(kRestore, "restore_with_generations");
const Command kRestoreWithoutLinks = WithoutLinks(kRestore, "restore_without_links");

constexpr char kFixtureReady[] = "/project/TAGNAME.SWP";
constexpr char kFixtureStamp[] = "/project/TAGNAME.GEN";
constexpr char kFixtureStampTemporary[] = "/project/TAGNAME.GET";

constexpr const char* kProjectFiles[] = {kFixtureDatabase, kFixtureBackup, kFixtureCsv,
                                         kFixtureWorkbook, kFixtureDevices};

// The fixture project with every file operation going through the fault injector.
struct Project {
  MemoryFileSystem base;
  FaultInjectingFileSystem fs{base};
  RecordingUi ui;
  Workspace ws{fs, ui, "/", kFixtureDirectory};

  explicit Project(const Command& command) {
    AddFixtureProject(base);
    base.SetLinksSupported(command.links);
    if (!command.generations) return;
    for (int n = 2; n <= kGenerationsKept; ++n) {
      const std::string packed = GenerationPath(n);
      base.SetFile(packed + ".PLAIN", "generation " + std::to_string(n));
      PackFile(base, packed + ".PLAIN", packed);
      base.Remove(packed + ".PLAIN");
    }
  }
  static std::string GenerationPath(int n) {
    return std::string(kFixtureDirectory) + "/" + GenerationFileName(n);
  }
  std::string Bytes(const char* path) const {
    const std::string* bytes = base.FileBytes(path);
    return bytes == nullptr ? "<missing>" : *bytes;
  }
  // The bytes of every generation, every database and TAGNAME.SWP there is; a packed generation
  // that is not whole is "<damaged>".
  std::vector<std::string> Generations() {
    std::vector<std::string> all;
    for (const char* path : {kFixtureDatabase, kFixtureBackup, kFixtureReady}) {
      if (base.Exists(path)) all.push_back(Bytes(path));
    }
    for (int n = 2; n <= kGenerationsKept; ++n) {
      if (!base.Exists(GenerationPath(n))) continue;
      std::string bytes;
      const bool whole =
          UnpackFile(base, GenerationPath(n),
                     [&](const char* data, std::size_t size) { bytes.append(data, size); });
      all.push_back(whole ? bytes : "<damaged>");
    }
    return all;
  }
};

// Which of the two a file's bytes are, for a message that stays short.
std::string Which(const std::string& bytes, const std::string& old_bytes,
                  const std::string& new_bytes) {
  if (bytes == old_bytes) return "old";
  if (bytes == new_bytes) return "new";
  return "neither (" + std::to_string(bytes.size()) + " bytes)";
}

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

// The place in `log` of the k-th operation on `path`.
std::size_t PlaceInLog(const std::vector<LoggedOperation>& log, const std::string& path,
                       std::size_t k) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].path == path && --k == 0) return i;
  }
  return log.size();
}

class FaultInjectionTest : public ::testing::TestWithParam<Command> {};

TEST_P(FaultInjectionTest, EveryFailingOperationLeavesTheOldOrTheNewFiles) {
  const Command& command = GetParam();

  // The run without a fault: what the command does, operation by operation.
  Project clean(command);
  const std::vector<std::string> generations = clean.Generations();
  std::vector<std::string> before, after;
  for (const char* path : kProjectFiles) before.push_back(clean.Bytes(path));
  ASSERT_EQ(command.run(clean.ws), Outcome::kDone);
  ASSERT_EQ(clean.base.open_files(), 0);
  for (const char* path : kProjectFiles) after.push_back(clean.Bytes(path));
  const std::vector<LoggedOperation> log = clean.fs.log();
  const std::int64_t operations = clean.fs.operations();
  const auto changes = [&](std::size_t f) {
    return std::count(command.changes.begin(), command.changes.end(),
                      std::string_view(kProjectFiles[f])) > 0;
  };
  for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
    EXPECT_EQ(after[f] != before[f], changes(f)) << kProjectFiles[f];
  }
  // Every file that the command creates reaches the disk before it is closed, and nothing is
  // written once the first file is put in place; the last operation of all puts the target in
  // place.
  ASSERT_GE(operations, 3);
  EXPECT_EQ(log.back().operation, FileOperation::kReplace);
  EXPECT_EQ(log.back().path, command.changes.front());
  const auto first_swap = std::find_if(log.begin(), log.end(), [](const LoggedOperation& op) {
    return op.operation == FileOperation::kReplace || op.operation == FileOperation::kRename;
  });
  EXPECT_TRUE(std::none_of(first_swap, log.end(), [](const LoggedOperation& op) {
    return op.operation == FileOperation::kWrite && op.path.ends_with(".NEW");
  }));
  for (const std::vector<LoggedOperation>& file : OperationsByFile(log)) {
    const bool created = std::any_of(file.begin(), file.end(), [](const LoggedOperation& op) {
      return op.operation == FileOperation::kOpen && op.mode == OpenMode::kCreateNew;
    });
    if (!created) continue;
    const auto close = std::find_if(file.begin(), file.end(), [](const LoggedOperation& op) {
      return op.operation == FileOperation::kClose;
    });
    ASSERT_NE(close, file.begin()) << file.front().path << " is never closed";
    EXPECT_EQ((close - 1)->operation, FileOperation::kFlush)
        << file.front().path << " is closed before it is flushed";
  }

  // The backup's stamp is written between the rename over the backup and the last replacement.
  const auto backup_renamed = std::find_if(log.rbegin(), log.rend(), [](const LoggedOperation& op) {
    return op.operation == FileOperation::kRename && op.path == kFixtureBackup;
  });
  const std::size_t stamp_begin =
      backup_renamed == log.rend() ? log.size() : log.rend() - backup_renamed;
  if (stamp_begin < log.size()) {
    EXPECT_EQ(log[log.size() - 2].operation, FileOperation::kReplace);
    EXPECT_EQ(log[log.size() - 2].path, kFixtureStamp);
  }

  const std::vector<std::vector<LoggedOperation>> files = OperationsByFile(log);
  for (const std::vector<LoggedOperation>& file : files) {
    const std::string& path = file.front().path;
    for (std::size_t k = 1; k <= file.size(); ++k) {
      for (const FileCause cause : kCauses) {
        SCOPED_TRACE(std::string(command.name) + ": operation " + std::to_string(k) + " on " +
                     path + " (" + Describe(file[k - 1]) + ") fails with cause " +
                     std::to_string(static_cast<int>(cause)));
        Project p(command);
        p.fs.FailAtOperationOn(path, static_cast<std::int64_t>(k), cause);
        const Outcome outcome = command.run(p.ws);
        ASSERT_TRUE(p.fs.injected().has_value());
        EXPECT_EQ(p.fs.injected()->path(), path);
        // The file's operations up to the failing one are those of the run without a fault.
        std::vector<std::string> expected, done;
        for (std::size_t i = 0; i < k; ++i) expected.push_back(Describe(file[i]));
        for (const LoggedOperation& op : p.fs.log()) {
          if (op.path == path && done.size() < k) done.push_back(Describe(op));
        }
        EXPECT_EQ(done, expected);
        EXPECT_EQ(p.base.open_files(), 0);
        EXPECT_FALSE(p.ui.progress_open);

        if (file[k - 1].operation == FileOperation::kLink) {
          // A link that fails is a file system without links: the backup is a copy instead.
          EXPECT_EQ(outcome, Outcome::kDone);
          for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
            EXPECT_TRUE(p.Bytes(kProjectFiles[f]) == after[f]) << kProjectFiles[f];
          }
          EXPECT_FALSE(p.base.Exists(kFixtureReady));
          continue;
        }
        const std::size_t place = PlaceInLog(log, path, k);
        if (place >= stamp_begin && place + 1 < log.size()) {
          // The stamp only informs: failing to write it fails nothing, and the backup's stamp is
          // then unknown.
          EXPECT_EQ(outcome, Outcome::kDone);
          for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
            EXPECT_TRUE(p.Bytes(kProjectFiles[f]) == after[f]) << kProjectFiles[f];
          }
          EXPECT_FALSE(p.base.Exists(kFixtureReady));
          EXPECT_FALSE(p.base.Exists(kFixtureStampTemporary));
          EXPECT_EQ(ReadStampRecord(p.base, kFixtureStamp, DigestOf(p.base, kFixtureBackup)),
                    GenerationStamp{});
          continue;
        }
        EXPECT_EQ(outcome, Outcome::kFailed);
        // One file-error message, of the injected error; the question before it is the only
        // other message the user sees.
        std::vector<std::string> shown;
        for (const std::string& m : p.ui.messages) {
          if (m.rfind("question: ", 0) != 0) shown.push_back(m);
        }
        EXPECT_EQ(shown, std::vector<std::string>{"file-error: " + p.fs.injected()->message()});

        // Every file of the project the old one or the new one, the database a valid one; a
        // replacement that cannot be undone any more (the backup replaced already) waits under
        // TAGNAME.SWP, and nothing else that the command made (temporary file, second name, lock
        // file) is left behind.
        const bool pending = p.base.Exists(kFixtureReady);
        for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
          EXPECT_EQ(Which(p.Bytes(kProjectFiles[f]), before[f], after[f]),
                    pending && kProjectFiles[f] == std::string_view(kFixtureBackup) ? "new" : "old")
              << kProjectFiles[f];
        }
        ExpectValidDatabase(p.Bytes(kFixtureDatabase));
        // Every generation whole, and every one there was still there, but the oldest, which the
        // command drops once the backup is packed.
        const std::vector<std::string> left = p.Generations();
        EXPECT_EQ(std::count(left.begin(), left.end(), "<damaged>"), 0);
        const std::size_t kept = generations.size() - (command.generations ? 1 : 0);
        for (std::size_t g = 0; g < kept; ++g) {
          EXPECT_NE(std::find(left.begin(), left.end(), generations[g]), left.end())
              << "a generation of " << generations[g].size() << " bytes is lost";
        }
        for (const LoggedOperation& op : p.fs.log()) {
          const bool made =
              op.operation == FileOperation::kLock || op.operation == FileOperation::kLink ||
              (op.operation == FileOperation::kOpen && op.mode != OpenMode::kReadOnly);
          if (made && op.path != kFixtureReady && op.path != kFixtureStamp) {
            EXPECT_FALSE(p.base.Exists(op.path)) << op.path << " is left behind";
          }
        }

        // The next command that takes the lock (an export, here) finishes what is pending, and
        // says so; the database and the backup are then both the old ones or both the new ones.
        RecordingUi next_ui;
        Workspace next{p.base, next_ui, "/", kFixtureDirectory};
        EXPECT_EQ(ExportCommand(next), Outcome::kDone);
        EXPECT_EQ(next_ui.First("notice").empty(), !pending);
        EXPECT_FALSE(p.base.Exists(kFixtureReady));
        for (std::size_t f = 0; f < std::size(kProjectFiles); ++f) {
          if (kProjectFiles[f] != std::string_view(kFixtureDatabase) &&
              kProjectFiles[f] != std::string_view(kFixtureBackup)) {
            continue;
          }
          EXPECT_EQ(Which(p.Bytes(kProjectFiles[f]), before[f], after[f]), pending ? "new" : "old")
              << kProjectFiles[f] << " after the next command";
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
                                           kWorkbookImport, kImportWithoutLinks,
                                           kRestoreWithoutLinks, kImportWithGenerations,
                                           kRestoreWithGenerations, kMerge, kWorkbookMerge),
                         [](const ::testing::TestParamInfo<Command>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavorin
