// A fresh directory under the system's temporary directory, removed with everything in it.
#ifndef TAVORIN_TESTS_SUPPORT_TEMP_DIR_H_
#define TAVORIN_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tavorin {

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tavorin-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of an entry, as the program spells it (GBK equals UTF-8 for ASCII names).
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // The whole file in one read (the crash test reads a 20 MB database after every kill); empty
  // when it cannot be opened.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_TEMP_DIR_H_
