// The project directory, its files, and TAVORIN.CFG in the start-up directory
// (docs/formats.md, "TAVORIN.CFG").
#ifndef TAVORIN_APP_PROJECT_H_
#define TAVORIN_APP_PROJECT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/user_interface.h"
#include "base/file_services.h"

namespace tavorin {

inline constexpr std::string_view kConfigFileName = "TAVORIN.CFG";
// The new TAVORIN.CFG while it is being written; as long as its name.
inline constexpr std::string_view kTemporaryConfigFileName = "TAVORIN.NEW";
inline constexpr std::string_view kDatabaseFileName = "TAGNAME.DB";
inline constexpr std::string_view kCsvFileName = "TAGNAME.CSV";
inline constexpr std::string_view kWorkbookFileName = "TAGNAME.XLSX";
inline constexpr std::string_view kDeviceFileName = "DEVICE.DRV";
// The previous TAGNAME.DB, kept by the import.
inline constexpr std::string_view kBackupFileName = "TAGNAME.BAK";
// The new TAGNAME.DB while it is being written, and the lock file of a command that writes into
// the project directory; no longer than TAGNAME.CSV, so that they fit wherever it fits.
inline constexpr std::string_view kNewDatabaseFileName = "TAGNAME.NEW";
inline constexpr std::string_view kLockFileName = "TAGNAME.LCK";
// The steps of a replacement of TAGNAME.DB that keeps TAGNAME.BAK (base/file_replacement.h): the
// new database, complete and on the disk, on its way to TAGNAME.DB, and TAGNAME.DB's second name
// on its way to TAGNAME.BAK.
inline constexpr std::string_view kReadyDatabaseFileName = "TAGNAME.SWP";
inline constexpr std::string_view kBackupCopyFileName = "TAGNAME.OLD";
// The generations of TAGNAME.DB that the commands keep: the newest is TAGNAME.BAK (generation 1),
// the older ones, packed with zlib (base/packed_file.h), are TAGNAME.B02 to TAGNAME.B10
// (generation 2 to 10, the older the higher); TAGNAME.PAK is TAGNAME.BAK while it is being packed.
inline constexpr int kGenerationsKept = 10;
inline constexpr std::string_view kPackingFileName = "TAGNAME.PAK";
// The file name of generation `n` (1 to kGenerationsKept).
std::string GenerationFileName(int n);
// The side record of TAGNAME.BAK's stamp (when and by which command it was replaced;
// base/packed_file.h), and the new record while it is being written.
inline constexpr std::string_view kStampFileName = "TAGNAME.GEN";
inline constexpr std::string_view kStampTemporaryFileName = "TAGNAME.GET";
// The commands that replace TAGNAME.DB, by their codes in a generation's stamp.
enum class ReplacingCommand : std::uint32_t {
  kUnknown = 0,  // a generation of a version without stamps, or one whose record was lost
  kImport = 1,
  kMerge = 2,
  kRestore = 3,
};
inline constexpr std::size_t kConfigPathFieldSize = 256;
inline constexpr std::size_t kConfigFileSize = 276;

// The project directory of a first start: "C:\新工程".
std::string_view DefaultProjectDirectory();

// What the program's commands share: the seams, the start-up directory (home of TAVORIN.CFG)
// and the project directory.
struct Workspace {
  FileSystem& fs;
  UserInterface& ui;
  std::string startup_directory;
  std::string project_directory;
};

// The path of a file of `directory`. When no file of that exact name exists but one whose name
// differs only in the case of Latin letters does (a project copied from Windows may hold
// tagname.db), that one is used.
std::string ProjectFilePath(FileSystem& fs, std::string_view directory, std::string_view name);

// True when `directory` names an existing directory.
bool ProjectDirectoryExists(FileSystem& fs, std::string_view directory);

// True when directory, separator and `name` fit kMaxPathBytes. The directory dialog requires room
// for TAGNAME.CSV, which no other file of the project exceeds but TAGNAME.XLSX (and TAGNAME.XTMP,
// its temporary file), one byte longer, which the workbook commands ask room for themselves.
bool ProjectDirectoryFits(const PathStyle& style, std::string_view directory,
                          std::string_view name = kCsvFileName);

enum class DirectoryCheck {
  kAccepted,
  kNotGbk,      // 应用程序目录名含有无法用GBK表示的字符!
  kTooLong,     // 应用程序目录路径过长!
  kMissing,     // 应用程序目录不存在!
  kNoDatabase,  // 此目录下没有变量数据库文件(TAGNAME.DB)!
};

// The message of a refused directory (caption 错误信息).
std::string_view DirectoryCheckMessage(DirectoryCheck check);

struct CheckedDirectory {
  DirectoryCheck check;
  std::string directory;  // the accepted directory, without its trailing separator
};

// The checks of the directory dialog's OK: one trailing separator removed (a root keeps it), the
// length, the directory's existence, and a TAGNAME.DB with a valid signature there, which is
// opened read-only and never created. Throws FileError when the database cannot be read.
CheckedDirectory CheckProjectDirectory(FileSystem& fs, std::string_view text);

// The project directory saved in TAVORIN.CFG of `startup_directory`, or nullopt when the file is
// missing or its signature is not valid. Reads only. A path field without a NUL gives its first
// 255 bytes.
std::optional<std::string> ReadConfig(FileSystem& fs, std::string_view startup_directory);

// The directory dialog's OK and `tavorin-cli set-dir`: checks `text` as CheckProjectDirectory
// does; a refused directory is shown as an error, an accepted one saved in TAVORIN.CFG of
// `startup_directory` and returned. Throws FileError.
std::optional<std::string> SetProjectDirectory(FileSystem& fs, UserInterface& ui,
                                               std::string_view startup_directory,
                                               std::string_view text);

// The error of a conversion started while no project directory is set: 请先选择应用程序目录!
std::string_view NoProjectDirectoryMessage();

// Reads TAVORIN.CFG like ReadConfig; when it is missing or invalid, writes it with the default
// project directory (replacing it whole, as SaveConfig does) and returns that.
std::string LoadConfig(FileSystem& fs, std::string_view startup_directory);

// Writes the signature and `directory` (one trailing separator removed) into a new TAVORIN.CFG
// (TAVORIN.NEW beside it, flushed), which replaces the file whole: created when missing, never
// shortened (what a longer file holds beyond the two is kept), never written through a link, and
// refused when it is read-only.
void SaveConfig(FileSystem& fs, std::string_view startup_directory, std::string_view directory);

}  // namespace tavorin

#endif  // TAVORIN_APP_PROJECT_H_
