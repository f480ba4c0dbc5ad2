// A set of tag names, each numbered in the order it was first added.
#ifndef TAVORIN_IMPORT_NAME_TABLE_H_
#define TAVORIN_IMPORT_NAME_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/byte_words.h"
#include "base/short_text.h"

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
  // was new. Names are compared byte for byte. Inline: the readings add the name of every row.
  [[gnu::always_inline]] std::uint32_t Add(std::string_view name, bool& added) {
    if ((size() + 1) * 2 > slot_count_) Grow();
    const std::uint32_t hash = HashOf(name);
    std::size_t slot = 0;
    const std::uint32_t found = Lookup(name, hash, slot);
    added = found == kNotFound;
    if (!added) return found;
    const std::uint32_t number = size();
    if (bytes_capacity_ - bytes_used_ < name.size()) GrowBytes(name.size());
    CopyText(bytes_.get() + bytes_used_, name.data(), name.size());
    bytes_used_ += name.size();
    ends_.push_back(bytes_used_);
    // The name's hash beside its number + 1, so never 0.
    slots_[slot] = static_cast<std::uint64_t>(hash) << 32 | (number + 1u);
    return number;
  }
  // The number of `name`, or kNotFound.
  std::uint32_t Find(std::string_view name) const;

  std::string_view Name(std::uint32_t number) const {
    const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
    return {bytes_.get() + begin, ends_[number] - begin};
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }

 private:
  // The names' hash, eight bytes at a time: the whole words of the name, then its last eight
  // bytes (which overlap the word before unless the length is a multiple of eight), a shorter name
  // in one word; the length goes in first, so that the overlap makes no two names alike. Its upper
  // half places a name among the slots, so that the table grows without hashing a name again.
  static std::uint32_t HashOf(std::string_view name) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;  // 2^64 / the golden ratio
    const char* const p = name.data();
    const std::size_t n = name.size();
    std::uint64_t h = n * kOdd;
    if (n >= 8) {
      h = (h ^ LoadWord(p)) * kOdd;
      for (std::size_t i = 8; i + 8 < n; i += 8) h = (h ^ LoadWord(p + i)) * kOdd;
      h = (h ^ LoadWord(p + n - 8)) * kOdd;
    } else if (n >= 4) {
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      h = (h ^ (first | static_cast<std::uint64_t>(last) << 32)) * kOdd;
    } else if (n > 0) {
      const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(p[i] & 0xFF); };
      h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kOdd;
    }
    h ^= h >> 29;
    h *= kOdd;
    return static_cast<std::uint32_t>(h >> 32);
  }

  // The slot where `name` of `hash` is, or the free slot where it would go; its number, or
  // kNotFound.
  std::uint32_t Lookup(std::string_view name, std::uint32_t hash, std::size_t& slot) const {
    const std::size_t mask = slot_count_ - 1;
    for (slot = hash >> (32 - slot_bits_);; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == 0) return kNotFound;
      const auto number = static_cast<std::uint32_t>(entry) - 1;
      if (entry >> 32 == hash && SameText(Name(number), name)) return number;
    }
  }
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
