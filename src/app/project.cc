/*
 * Locates the files of a project, tests a directory before it becomes the project, and remembers
 * the choice in the config file. SetProjectDirectory passes the text through
 * CheckProjectDirectory, and only an accepted directory goes on to SaveConfig. LoadConfig reads
 * the choice back, or stores the default when there is no valid config. Both ways of writing end
 * in ReplaceConfig, which prepares a whole new file before it takes the old one's place.
 */
#include "app/project.h"

#include <algorithm>
#include <cstring>

#include "base/file_replacement.h"
#include "base/gbk.h"
#include "base/paths.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

// The config file's path; a start-up directory too long for it cannot hold the file.
std::string ConfigPath(FileSystem& fs, std::string_view startup_directory) {
  std::string path = ProjectFilePath(fs, startup_directory, kConfigFileName);
  if (path.size() > kMaxPathBytes) throw FileError(FileCause::kBadPath, path);
  return path;
}

using PathField = std::array<char, kConfigPathFieldSize>;

void WriteConfig(File& file, std::string_view directory) {
  // Starts as all zeros, so whatever the path does not fill ends it: "C:\A" takes four bytes and
  // zeros follow.
  PathField field{};
  const std::string_view text = GbkCutToBytes(directory, kMaxPathBytes);
  std::copy(text.begin(), text.end(), field.begin());
  const SignatureBlock signature = MakeSignatureBlock();
  file.Seek(0);
  file.Write(signature.data(), signature.size());
  file.Write(field.data(), field.size());
}

// Replaces TAVORIN.CFG at `path` whole by one with the signature and `directory`, followed by
// whatever an existing file holds beyond them, so that it is never shortened. A link at `path` is
// replaced, never written through.
void ReplaceConfig(FileSystem& fs, std::string_view startup_directory, const std::string& path,
                   std::string_view directory) {
  std::unique_ptr<File> previous;
  // Opened before the replacement begins and kept open while the new file is written, because its
  // tail is still to be copied.
  if (fs.Exists(path)) previous = fs.Open(path, OpenMode::kReadOnly);
  FileReplacement replacement(
      fs, JoinPath(fs.path_style(), startup_directory, kTemporaryConfigFileName), path);
  WriteConfig(replacement.file(), directory);
  if (previous != nullptr) {
    // The new file now stands just after the path field, and the old one is moved to the same
    // point. An old file ten bytes longer than kConfigFileSize hands on those ten bytes.
    previous->Seek(kConfigFileSize);
    CopyRest(*previous, replacement.file());
    // Closed before the commit, since Windows can refuse to replace a file that is still open.
    previous->Close();
  }
  replacement.Commit();
}

std::optional<std::string> ReadConfigFrom(File& file) {
  if (!HasValidSignature(file)) return std::nullopt;
  PathField field{};
  file.Seek(kSignatureSize);
  file.Read(field.data(), kMaxPathBytes);  // the last byte stays NUL
  // Stops at the first NUL. A valid file with an empty field therefore yields an empty string, not
  // nullopt, and LoadConfig returns it without writing the default.
  return std::string(field.data());
}

}  // namespace

std::string_view DefaultProjectDirectory() { return "C:\\新工程"_gbk; }

std::string ProjectFilePath(FileSystem& fs, std::string_view directory, std::string_view name) {
  std::string path = JoinPath(fs.path_style(), directory, name);
  // The exact spelling wins; the directory is searched only when it is absent, so a file named
  // tagname.db is found for TAGNAME.DB. With no match the joined path is returned although nothing
  // exists there, and it serves as the name for a new file.
  if (!fs.Exists(path)) {
    const std::string dir(directory);
    if (std::optional<std::string> found = fs.FindNameIgnoringCase(dir, name)) {
      return JoinPath(fs.path_style(), directory, *found);
    }
  }
  return path;
}

bool ProjectDirectoryExists(FileSystem& fs, std::string_view directory) {
  // An empty directory means that none is chosen, and is answered without asking the file system.
  return !directory.empty() && fs.IsDirectory(std::string(directory));
}

bool ProjectDirectoryFits(const PathStyle& style, std::string_view directory,
                          std::string_view name) {
  // Counts bytes, not characters, and a Chinese character takes two in GBK: C:\新工程 is 9 bytes, and
  // with a separator and TAGNAME.CSV the path comes to 21.
  return JoinPath(style, directory, name).size() <= kMaxPathBytes;
}

std::string_view DirectoryCheckMessage(DirectoryCheck check) {
  switch (check) {
    case DirectoryCheck::kAccepted:
      break;
    case DirectoryCheck::kNotGbk:
      return "应用程序目录名含有无法用GBK表示的字符!"_gbk;
    case DirectoryCheck::kTooLong:
      return "应用程序目录路径过长!"_gbk;
    case DirectoryCheck::kMissing:
      return "应用程序目录不存在!"_gbk;
    case DirectoryCheck::kNoDatabase:
      return "此目录下没有变量数据库文件(TAGNAME.DB)!"_gbk;
  }
  // Reached for kAccepted, which has no message.
  return {};
}

CheckedDirectory CheckProjectDirectory(FileSystem& fs, std::string_view text) {
  const PathStyle style = fs.path_style();
  std::string directory(WithoutTrailingSeparator(style, text));
  // The tests go from the path itself to the file's contents, and the first that fails decides the
  // answer. `directory` has already lost its trailing separator, and it is this form that is
  // returned and saved.
  if (!ProjectDirectoryFits(style, directory)) return {DirectoryCheck::kTooLong, {}};
  if (!ProjectDirectoryExists(fs, directory)) return {DirectoryCheck::kMissing, {}};
  const std::string database = ProjectFilePath(fs, directory, kDatabaseFileName);
  if (!fs.Exists(database)) return {DirectoryCheck::kNoDatabase, {}};
  std::unique_ptr<File> file = fs.Open(database, OpenMode::kReadOnly);
  const bool valid = HasValidSignature(*file);
  file->Close();
  // A TAGNAME.DB without a valid signature is reported just like a missing one.
  if (!valid) return {DirectoryCheck::kNoDatabase, {}};
  return {DirectoryCheck::kAccepted, std::move(directory)};
}

std::optional<std::string> ReadConfig(FileSystem& fs, std::string_view startup_directory) {
  const std::string path = ConfigPath(fs, startup_directory);
  // A missing file and one with a bad signature both give nullopt, so callers cannot tell them
  // apart.
  if (!fs.Exists(path)) return std::nullopt;
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadOnly);
  std::optional<std::string> directory = ReadConfigFrom(*file);
  file->Close();
  return directory;
}

std::string LoadConfig(FileSystem& fs, std::string_view startup_directory) {
  const std::string path = ConfigPath(fs, startup_directory);
  if (std::optional<std::string> directory = ReadConfig(fs, startup_directory)) {
    return std::move(*directory);
  }
  // Also reached when a file exists but its signature is invalid: its head is then overwritten
  // with the default, while the bytes beyond kConfigFileSize are kept.
  ReplaceConfig(fs, startup_directory, path, DefaultProjectDirectory());
  return std::string(DefaultProjectDirectory());
}

void SaveConfig(FileSystem& fs, std::string_view startup_directory, std::string_view directory) {
  ReplaceConfig(fs, startup_directory, ConfigPath(fs, startup_directory),
                WithoutTrailingSeparator(fs.path_style(), directory));
}

std::optional<std::string> SetProjectDirectory(FileSystem& fs, UserInterface& ui,
                                               std::string_view startup_directory,
                                               std::string_view text) {
  CheckedDirectory checked = CheckProjectDirectory(fs, text);
  // A refused directory leaves the config file as it was, so the earlier choice stands.
  if (checked.check != DirectoryCheck::kAccepted) {
    ui.ShowError(DirectoryCheckMessage(checked.check));
    return std::nullopt;
  }
  SaveConfig(fs, startup_directory, checked.directory);
  return std::move(checked.directory);
}

std::string_view NoProjectDirectoryMessage() { return "请先选择应用程序目录!"_gbk; }

std::string GenerationFileName(int n) {
  if (n <= 1) return std::string(kBackupFileName);
  std::string name = "TAGNAME.B00";
  // Positions 9 and 10 are the two zeros after "TAGNAME.B": 7 gives TAGNAME.B07 and 12 gives
  // TAGNAME.B12. Two digits suffice for n up to 99.
  name[9] = static_cast<char>('0' + n / 10);
  name[10] = static_cast<char>('0' + n % 10);
  return name;
}

}  // namespace tavorin
