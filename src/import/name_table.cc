/*
 * Numbers names in the order they first appear and finds them again by hash. Add and Find share
 * Lookup, which walks the slots from the hash's position until it meets the name or a free slot;
 * Add puts a new name's entry into that free slot. Grow rebuilds only the slots, so the numbers
 * stay the same.
 */
#include "import/name_table.h"

#include <functional>

namespace tavorin {
namespace {

// A power of two, as the masking of hashes requires; doubling keeps it one.
constexpr std::size_t kFirstSlots = 1024;

// A slot's entry: the upper half of the name's hash beside its number + 1 (so never 0).
std::uint64_t SlotEntry(std::size_t hash, std::uint32_t number) {
  return (static_cast<std::uint64_t>(hash) >> 32 << 32) | (number + 1u);
}

}  // namespace

std::string_view NameTable::Name(std::uint32_t number) const {
  const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
  return std::string_view(bytes_).substr(begin, ends_[number] - begin);
}

// Needs at least one free slot: without it, a search for an absent name would never end.
std::uint32_t NameTable::Lookup(std::string_view name, std::size_t hash, std::size_t& slot) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t half = SlotEntry(hash, 0) >> 32;
  for (slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return kNotFound;
    const auto number = static_cast<std::uint32_t>(entry) - 1;
    if (entry >> 32 == half && Name(number) == name) return number;
  }
}

std::uint32_t NameTable::Find(std::string_view name) const {
  if (slots_.empty()) return kNotFound;
  std::size_t slot = 0;
  return Lookup(name, std::hash<std::string_view>{}(name), slot);
}

void NameTable::Grow() {
  // At most half the slots are taken, so that a search ends soon at a free one.
  std::vector<std::uint64_t> slots(slots_.empty() ? kFirstSlots : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t number = 0; number < size(); ++number) {
    // Hashed again, since a slot keeps only the upper half.
    const std::size_t hash = std::hash<std::string_view>{}(Name(number));
    std::size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = SlotEntry(hash, number);
  }
  slots_ = std::move(slots);
}

std::uint32_t NameTable::Add(std::string_view name, bool& added) {
  // Growing comes before the lookup because the slot found is valid only in the current table.
  // 1024 slots take 512 names; the next call of Add doubles them.
  if ((size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t hash = std::hash<std::string_view>{}(name);
  std::size_t slot = 0;
  const std::uint32_t found = Lookup(name, hash, slot);
  added = found == kNotFound;
  if (!added) return found;
  const std::uint32_t number = size();
  bytes_ += name;
  ends_.push_back(bytes_.size());
  slots_[slot] = SlotEntry(hash, number);
  return number;
}

}  // namespace tavorin
