// A set of tag names, each numbered in the order it was first added.
#ifndef TAVORIN_IMPORT_NAME_TABLE_H_
#define TAVORIN_IMPORT_NAME_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace tavorin {

// The names are kept one after another in one block of bytes and found through an open-addressed
// hash table, so that adding a name allocates only when the table or the block grows: 65,434
// names of 20 bytes take 3 MiB at most. A table reserved for the names to come (the tags of the
// database that a file replaces, as a rule about as many as its rows) never grows.
class NameTable {
 public:
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

  // Makes room for `names` names in all, so that adding up to that many never grows the table.
  void Reserve(std::size_t names);

  // The number of `name` (0 for the first name added, and so on); `added` tells whether the name
  // was new. Names are compared byte for byte.
  std::uint32_t Add(std::string_view name, bool& added);
  // The number of `name`, or kNotFound.
  std::uint32_t Find(std::string_view name) const;

  std::string_view Name(std::uint32_t number) const {
    const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
    return {bytes_.get() + begin, ends_[number] - begin};
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }

 private:
  // The slot where `name` of `hash` is, or the free slot where it would go; its number, or
  // kNotFound.
  std::uint32_t Lookup(std::string_view name, std::uint32_t hash, std::size_t& slot) const;
  void Rehash(int bits);
  void Grow();
  // Makes room for `more` bytes of names.
  void GrowBytes(std::size_t more);

  std::unique_ptr<char[]> bytes_;  // the names, one after another
  std::size_t bytes_used_ = 0;
  std::size_t bytes_capacity_ = 0;
  std::vector<std::size_t> ends_;  // where each name ends in bytes_
  // The hash of the name there and its number + 1; 0 for a free slot. A search touches a name
  // only when the hashes agree. A name's place is the upper slot_bits_ bits of its hash.
  // Allocated zeroed (calloc), so that the pages of a table reserved for more names than come are
  // never touched.
  struct FreeSlots {
    void operator()(std::uint64_t* slots) const { std::free(slots); }
  };
  std::unique_ptr<std::uint64_t[], FreeSlots> slots_;
  std::size_t slot_count_ = 0;
  int slot_bits_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_NAME_TABLE_H_
