/*
 * Hashes names to 32-bit values kept by linear probing; lookups must walk the same slots as the
 * build, starting from the value's low bits.
 */
#include "parvex/name_set.h"

#include <functional>

std::uint32_t NameSet::fingerprint(std::string_view name) {
  const std::uint64_t hash = std::hash<std::string_view>{}(name);
  const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
  // Zero marks a free slot, so a hash that folds to 0 becomes 1.
  return folded != 0 ? folded : 1;
}

std::size_t NameSet::bytes_for(std::size_t count) {
  // 8 names give 16 slots, 9 give 32.
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  return slots * sizeof(std::uint32_t);
}

void NameSet::build(const std::vector<std::uint32_t>& fingerprints) {
  const std::size_t slots = bytes_for(fingerprints.size()) / sizeof(std::uint32_t);
  auto table = std::make_unique<std::uint32_t[]>(slots);
  const std::size_t mask = slots - 1;
  for (const std::uint32_t print : fingerprints) {
    // A duplicate stops at its earlier copy and takes no second slot.
    std::size_t at = print & mask;
    while (table[at] != 0 && table[at] != print) at = (at + 1) & mask;
    table[at] = print;
  }
  slots_ = std::move(table);
  mask_ = mask;
}

bool NameSet::may_contain(std::string_view name) const {
  if (mask_ == 0) return false;
  const std::uint32_t print = fingerprint(name);
  // The walk ends because at least half the slots are free.
  for (std::size_t at = print & mask_;; at = (at + 1) & mask_) {
    if (slots_[at] == print) return true;
    if (slots_[at] == 0) return false;
  }
}
