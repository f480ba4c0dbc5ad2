/*
 * Runs the config file functions and the project directory checks against an in-memory file
 * system, so no test touches the disk. Every test builds its own MemoryFileSystem and shares only
 * the two constants below. The config tests compare whole file images with ConfigFileBytes, and
 * the directory tests lay out directories and databases first and then check both the verdict and
 * the directory handed back.
 */
#include "app/project.h"

#include <gtest/gtest.h>

#include "base/gbk.h"
#include "support/memory_file_system.h"
#include "support/project_files.h"

namespace tavorin {
namespace {

// The 20 NULs are appended by count, since a std::string made from a plain literal would end at
// the first one.
const std::string kValidDb = std::string("Brelvantock V7.12") + std::string(20, '\0');
const std::string kTrail5C = "\xB1\x5C";  // a double-byte character whose second byte is '\'

TEST(ConfigTest, LoadCreatesTheDefaultOnce) {
  MemoryFileSystem fs;
  fs.AddDirectory("/start");
  EXPECT_EQ(LoadConfig(fs, "/start"), "C:\\新工程"_gbk);
  const std::string* bytes = fs.FileBytes("/start/TAVORIN.CFG");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, ConfigFileBytes("C:\\新工程"_gbk));

  // The second LoadConfig must find this file valid and leave it alone, or the default would come
  // back. The trailing slash is gone when the path is read.
  SaveConfig(fs, "/start", "/proj/");
  EXPECT_EQ(LoadConfig(fs, "/start"), "/proj");
  EXPECT_EQ(ReadConfig(fs, "/start"), "/proj");
}

TEST(ConfigTest, InvalidFileIsOverwrittenAndLongerFileKept) {
  MemoryFileSystem fs;
  fs.AddDirectory("/s");
  fs.SetFile("/s/TAVORIN.CFG", "Brelvantock_V7.12 something else");
  // ReadConfig has to come first: LoadConfig replaces the bad file, after which there would be
  // nothing invalid left to read.
  EXPECT_FALSE(ReadConfig(fs, "/s"));
  EXPECT_EQ(LoadConfig(fs, "/s"), "C:\\新工程"_gbk);
  EXPECT_EQ(*fs.FileBytes("/s/TAVORIN.CFG"), ConfigFileBytes("C:\\新工程"_gbk));

  // The old path is longer than the new one, so the comparison also fails if any of its bytes stay
  // behind "/new". TAIL shows that saving does not cut the file.
  fs.SetFile("/s/TAVORIN.CFG", ConfigFileBytes("/old/longer/path") + "TAIL");
  SaveConfig(fs, "/s", "/new");
  EXPECT_EQ(*fs.FileBytes("/s/TAVORIN.CFG"), ConfigFileBytes("/new") + "TAIL");
}

TEST(ConfigTest, ReadNeverCreatesAndCutsAnUnterminatedPath) {
  MemoryFileSystem fs;
  fs.AddDirectory("/s");
  EXPECT_FALSE(ReadConfig(fs, "/s"));
  EXPECT_EQ(fs.FileBytes("/s/TAVORIN.CFG"), nullptr);

  std::string bytes = ConfigFileBytes("");
  // Fills offsets 20 to 275, the whole 256-byte path field, leaving no terminator. The reader
  // still gives up the last byte, hence 255; cut to 30 bytes, the file leaves 30 - 20 = 10.
  for (int i = 20; i < 276; ++i) bytes[i] = 'x';
  fs.SetFile("/s/TAVORIN.CFG", bytes);
  EXPECT_EQ(ReadConfig(fs, "/s"), std::string(255, 'x'));
  fs.SetFile("/s/TAVORIN.CFG", bytes.substr(0, 30));  // valid signature, short path field
  EXPECT_EQ(ReadConfig(fs, "/s"), std::string(10, 'x'));
}

TEST(ProjectDirectoryTest, ChecksOfTheDialog) {
  MemoryFileSystem fs;
  fs.AddDirectory("/");
  fs.AddDirectory("/db");
  fs.AddDirectory("/empty");
  fs.AddDirectory("/foreign");
  fs.AddDirectory("/copied");
  fs.AddDirectory("/" + kTrail5C);
  fs.SetFile("/TAGNAME.DB", kValidDb);
  fs.SetFile("/db/TAGNAME.DB", kValidDb);
  fs.SetFile("/foreign/TAGNAME.DB", "not a database");
  fs.SetFile("/copied/tagname.db", kValidDb);
  fs.SetFile("/" + kTrail5C + "/TAGNAME.DB", kValidDb);
  // With "/TAGNAME.DB" the path would be exactly 255 bytes and fit, so this case fails if the
  // limit is measured with the database name. The directory and a valid database exist, leaving
  // length as the only ground for refusal.
  const std::string too_long = "/" + std::string(243, 'd');  // 244 + "/TAGNAME.CSV" > 255
  fs.AddDirectory(too_long);
  fs.SetFile(too_long + "/TAGNAME.DB", kValidDb);

  // A refused text yields an empty directory. An accepted one loses its trailing separator, except
  // the root, which is nothing else.
  struct Case {
    std::string text;
    DirectoryCheck check;
    std::string accepted;
  } cases[] = {
      {"/db", DirectoryCheck::kAccepted, "/db"},  // three bytes, joined with a separator
      {"/db/", DirectoryCheck::kAccepted, "/db"},
      {"/", DirectoryCheck::kAccepted, "/"},
      {"/copied", DirectoryCheck::kAccepted, "/copied"},
      {"/" + kTrail5C, DirectoryCheck::kAccepted, "/" + kTrail5C},
      {"/missing", DirectoryCheck::kMissing, ""},
      {"", DirectoryCheck::kMissing, ""},
      {"/db/TAGNAME.DB", DirectoryCheck::kMissing, ""},
      {"/empty", DirectoryCheck::kNoDatabase, ""},
      {"/foreign", DirectoryCheck::kNoDatabase, ""},
      {too_long, DirectoryCheck::kTooLong, ""},
      {too_long.substr(0, 243), DirectoryCheck::kMissing, ""},  // fits, but does not exist
  };
  for (const Case& c : cases) {
    const CheckedDirectory result = CheckProjectDirectory(fs, c.text);
    EXPECT_EQ(result.check, c.check) << c.text;
    EXPECT_EQ(result.directory, c.accepted) << c.text;
  }
  EXPECT_EQ(fs.FileBytes("/empty/TAGNAME.DB"), nullptr);  // the check creates nothing
}

TEST(ProjectDirectoryTest, WindowsPaths) {
  MemoryFileSystem fs({'\\', true});
  fs.AddDirectory("C:\\");
  fs.AddDirectory("D:\\proj");
  fs.AddDirectory("D:\\" + kTrail5C);
  fs.SetFile("C:\\TAGNAME.DB", kValidDb);
  fs.SetFile("D:\\proj\\TAGNAME.DB", kValidDb);
  fs.SetFile("D:\\" + kTrail5C + "\\TAGNAME.DB", kValidDb);

  EXPECT_EQ(CheckProjectDirectory(fs, "C:\\").directory, "C:\\");
  EXPECT_EQ(CheckProjectDirectory(fs, "D:\\proj\\").directory, "D:\\proj");
  // The last byte is the second half of a character, not a separator: it stays.
  EXPECT_EQ(CheckProjectDirectory(fs, "D:\\" + kTrail5C).directory, "D:\\" + kTrail5C);
  // A separator is added only where the directory lacks one. The last case ends in the byte 0x5C
  // but still needs one, so looking at the final byte alone would join it wrongly.
  EXPECT_EQ(ProjectFilePath(fs, "C:\\", "TAGNAME.DB"), "C:\\TAGNAME.DB");
  EXPECT_EQ(ProjectFilePath(fs, "D:", "TAGNAME.DB"), "D:\\TAGNAME.DB");
  EXPECT_EQ(ProjectFilePath(fs, "D:\\" + kTrail5C, "X"), "D:\\" + kTrail5C + "\\X");
}

TEST(ProjectDirectoryTest, MessagesOfTheChecks) {
  // The expected texts are GBK bytes, so the same message in UTF-8 would fail.
  EXPECT_EQ(DirectoryCheckMessage(DirectoryCheck::kMissing), "应用程序目录不存在!"_gbk);
  EXPECT_EQ(DirectoryCheckMessage(DirectoryCheck::kNoDatabase),
            "此目录下没有变量数据库文件(TAGNAME.DB)!"_gbk);
  EXPECT_EQ(DirectoryCheckMessage(DirectoryCheck::kTooLong), "应用程序目录路径过长!"_gbk);
}

}  // namespace
}  // namespace tavorin
