#include "import/name_table.h"

#include <cstring>

#include "base/byte_words.h"

namespace tavorin {
namespace {

constexpr int kFirstSlotBits = 10;

// The names' hash, eight bytes at a time; its upper half places a name among the slots, so that
// the table grows without hashing a name again.
std::uint32_t HashOf(std::string_view name) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;  // 2^64 / the golden ratio
  std::uint64_t h = name.size() * kOdd;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) h = (h ^ LoadWord(name.data() + i)) * kOdd;
  if (i < name.size()) {
    std::uint64_t tail = 0;
    std::memcpy(&tail, name.data() + i, name.size() - i);
    h = (h ^ tail) * kOdd;
  }
  h ^= h >> 29;
  h *= kOdd;
  return static_cast<std::uint32_t>(h >> 32);
}

// A slot's entry: the name's hash beside its number + 1 (so never 0).
std::uint64_t SlotEntry(std::uint32_t hash, std::uint32_t number) {
  return static_cast<std::uint64_t>(hash) << 32 | (number + 1u);
}

}  // namespace

std::string_view NameTable::Name(std::uint32_t number) const {
  const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
  return std::string_view(bytes_).substr(begin, ends_[number] - begin);
}

std::uint32_t NameTable::Lookup(std::string_view name, std::uint32_t hash,
                                std::size_t& slot) const {
  const std::size_t mask = slots_.size() - 1;
  for (slot = hash >> (32 - slot_bits_);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return kNotFound;
    const auto number = static_cast<std::uint32_t>(entry) - 1;
    if (entry >> 32 == hash && Name(number) == name) return number;
  }
}

std::uint32_t NameTable::Find(std::string_view name) const {
  if (slots_.empty()) return kNotFound;
  std::size_t slot = 0;
  return Lookup(name, HashOf(name), slot);
}

void NameTable::Grow() {
  // At most half the slots are taken, so that a search ends soon at a free one.
  const int bits = slots_.empty() ? kFirstSlotBits : slot_bits_ + 1;
  std::vector<std::uint64_t> slots(std::size_t{1} << bits, 0);
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t entry : slots_) {
    if (entry == 0) continue;
    std::size_t slot = (entry >> 32) >> (32 - bits);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }
  slots_ = std::move(slots);
  slot_bits_ = bits;
}

std::uint32_t NameTable::Add(std::string_view name, bool& added) {
  if ((size() + 1) * 2 > slots_.size()) Grow();
  const std::uint32_t hash = HashOf(name);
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
