#include "import/name_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_words.h"
#include "base/short_text.h"

namespace tavorin {
namespace {

constexpr int kFirstSlotBits = 10;
constexpr std::size_t kFirstBytes = 4096;

std::uint32_t LoadHalf(const char* p) {
  std::uint32_t half;
  std::memcpy(&half, p, sizeof half);
  return half;
}

// The names' hash, eight bytes at a time: the whole words of the name, then its last eight bytes
// (which overlap the word before unless the length is a multiple of eight), a shorter name in one
// word; the length goes in first, so that the overlap makes no two names alike. Its upper half
// places a name among the slots, so that the table grows without hashing a name again.
[[gnu::always_inline]] inline std::uint32_t HashOf(std::string_view name) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;  // 2^64 / the golden ratio
  const char* const p = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = n * kOdd;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = (h ^ LoadWord(p + i)) * kOdd;
    h = (h ^ LoadWord(p + n - 8)) * kOdd;
  } else if (n >= 4) {
    h = (h ^ (LoadHalf(p) | static_cast<std::uint64_t>(LoadHalf(p + n - 4)) << 32)) * kOdd;
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(p[i] & 0xFF); };
    h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kOdd;
  }
  h ^= h >> 29;
  h *= kOdd;
  return static_cast<std::uint32_t>(h >> 32);
}

// A slot's entry: the name's hash beside its number + 1 (so never 0).
std::uint64_t SlotEntry(std::uint32_t hash, std::uint32_t number) {
  return static_cast<std::uint64_t>(hash) << 32 | (number + 1u);
}

// The slot bits for `names` names: at most half the slots are taken, so that a search ends soon
// at a free one.
int SlotBitsFor(std::size_t names) {
  int bits = kFirstSlotBits;
  while ((std::size_t{1} << bits) < 2 * (names + 1)) ++bits;
  return bits;
}

}  // namespace

[[gnu::always_inline]] inline std::uint32_t NameTable::Lookup(std::string_view name,
                                                              std::uint32_t hash,
                                                              std::size_t& slot) const {
  const std::size_t mask = slot_count_ - 1;
  for (slot = hash >> (32 - slot_bits_);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return kNotFound;
    const auto number = static_cast<std::uint32_t>(entry) - 1;
    if (entry >> 32 == hash && SameText(Name(number), name)) return number;
  }
}

std::uint32_t NameTable::Find(std::string_view name) const {
  if (slot_count_ == 0) return kNotFound;
  std::size_t slot = 0;
  return Lookup(name, HashOf(name), slot);
}

void NameTable::Rehash(int bits) {
  const std::size_t count = std::size_t{1} << bits;
  std::unique_ptr<std::uint64_t[], FreeSlots> slots(
      static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t))));
  if (slots == nullptr) throw std::bad_alloc();
  const std::size_t mask = count - 1;
  for (std::size_t i = 0; i < slot_count_; ++i) {
    const std::uint64_t entry = slots_[i];
    if (entry == 0) continue;
    std::size_t slot = (entry >> 32) >> (32 - bits);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }
  slots_ = std::move(slots);
  slot_count_ = count;
  slot_bits_ = bits;
}

void NameTable::Grow() { Rehash(slot_count_ == 0 ? kFirstSlotBits : slot_bits_ + 1); }

void NameTable::Reserve(std::size_t names) {
  const int bits = SlotBitsFor(names);
  if (bits > slot_bits_) Rehash(bits);
  ends_.reserve(names);
  // Names are short: most take fewer bytes than this.
  constexpr std::size_t kBytesPerName = 16;
  if (names * kBytesPerName > bytes_capacity_) GrowBytes(names * kBytesPerName - bytes_used_);
}

void NameTable::GrowBytes(std::size_t more) {
  const std::size_t capacity = std::max({kFirstBytes, 2 * bytes_capacity_, bytes_used_ + more});
  std::unique_ptr<char[]> bytes(new char[capacity]);
  if (bytes_used_ > 0) std::memcpy(bytes.get(), bytes_.get(), bytes_used_);
  bytes_ = std::move(bytes);
  bytes_capacity_ = capacity;
}

std::uint32_t NameTable::Add(std::string_view name, bool& added) {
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
  slots_[slot] = SlotEntry(hash, number);
  return number;
}

}  // namespace tavorin
