// CKeyLookup: a fixed set of keys, each with its id (its place in the list it
// was made from), for looking up many keys of which most are absent, as a
// model's entries are looked up among a text's sequences. A bit per hash
// answers most absent keys without a probe; the others probe a table of keys
// and ids held side by side.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/key_index.h"

class CKeyLookup {
 public:
  /// `keys` must be distinct and below UINT32_MAX; none gives an empty set.
  explicit CKeyLookup(std::span<const uint32_t> keys = {});

  /// The id of `key`, or CKeyIndex::kAbsent.
  uint32_t IdOf(uint32_t key) const {
    const uint32_t hash = key * 0x9E3779B1u;
    const uint32_t bit = hash >> FilterShift;
    if ((Filter[bit >> 6] >> (bit & 63) & 1) == 0) {
      return CKeyIndex::kAbsent;
    }
    for (uint32_t slot = hash >> SlotShift;; slot = (slot + 1) & SlotMask) {
      const uint64_t entry = Slots[slot];
      if (static_cast<uint32_t>(entry) == key) {
        return static_cast<uint32_t>(entry >> 32);
      }
      if (static_cast<uint32_t>(entry) == kNoKey) {
        return CKeyIndex::kAbsent;
      }
    }
  }

 private:
  static constexpr uint32_t kNoKey = UINT32_MAX;  // an empty slot

  std::vector<uint64_t> Filter;  // bits set by the keys' hashes
  uint32_t FilterShift = 32;
  std::vector<uint64_t> Slots;  // key | id << 32, or kNoKey
  uint32_t SlotShift = 32;
  uint32_t SlotMask = 0;
};
