/*
 * Holds the growing and the lookup behind NameTable: the hash slots and the block of name bytes
 * grow separately, either on demand from Add or ahead of time through Reserve. Neither changes
 * ends_, so names keep their numbers.
 */
#include "import/name_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavorin {
namespace {

constexpr int kFirstSlotBits = 10;
constexpr std::size_t kFirstBytes = 4096;

// The slot bits for `names` names: at most half the slots are taken, so that a search ends soon
// at a free one.
int SlotBitsFor(std::size_t names) {
  // For 1,000 names, 2,002 slots are wanted, which gives 11 bits (2,048). The + 1 matches Add,
  // which checks for room before it knows whether the name is new.
  int bits = kFirstSlotBits;
  while ((std::size_t{1} << bits) < 2 * (names + 1)) ++bits;
  return bits;
}

}  // namespace

std::uint32_t NameTable::Find(std::string_view name) const {
  // Without slots, Lookup would shift a 32-bit hash by 32 and read a null array.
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
    // The stored hash suffices: 0xC0000000 moves from slot 768 at 10 bits to 1,536 at 11.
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
  // Views obtained from Name earlier dangle once the block is replaced.
  const std::size_t capacity = std::max({kFirstBytes, 2 * bytes_capacity_, bytes_used_ + more});
  std::unique_ptr<char[]> bytes(new char[capacity]);
  if (bytes_used_ > 0) std::memcpy(bytes.get(), bytes_.get(), bytes_used_);
  bytes_ = std::move(bytes);
  bytes_capacity_ = capacity;
}

}  // namespace tavorin
