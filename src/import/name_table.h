// A set of tag names, each numbered in the order it was first added.
#ifndef TAVORIN_IMPORT_NAME_TABLE_H_
#define TAVORIN_IMPORT_NAME_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// The names are kept one after another in one block of bytes and found through an open-addressed
// hash table, so that adding a name allocates only when the table grows: 65,434 names of 20 bytes
// take 3 MiB at most.
class NameTable {
 public:
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

  // The number of `name` (0 for the first name added, and so on); `added` tells whether the name
  // was new. Names are compared byte for byte.
  std::uint32_t Add(std::string_view name, bool& added);
  // The number of `name`, or kNotFound.
  std::uint32_t Find(std::string_view name) const;

  std::string_view Name(std::uint32_t number) const;
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }

 private:
  std::uint32_t Lookup(std::string_view name, std::uint32_t hash, std::size_t& slot) const;
  void Grow();

  std::string bytes_;
  std::vector<std::size_t> ends_;  // where each name ends in bytes_
  // The hash of the name there and its number + 1; 0 for a free slot. A search touches a name
  // only when the hashes agree. A name's place is the upper slot_bits_ bits of its hash.
  std::vector<std::uint64_t> slots_;
  int slot_bits_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_NAME_TABLE_H_
