#include "stats/key_lookup.h"

namespace {

// Bits of the filter per key: few enough to stay in the cache, enough that a
// key the set lacks rarely needs a probe.
constexpr size_t kFilterBitsPerKey = 16;
constexpr uint32_t kSmallestBits = 6;        // one word
constexpr uint32_t kLargestFilterBits = 24;  // 2 MiB
// Slots per key: a key the set lacks mostly meets an empty slot at once.
constexpr size_t kSlotsPerKey = 4;

/// The bits of the smallest power of two of at least `count`, from
/// kSmallestBits up to `most`.
uint32_t BitsFor(size_t count, uint32_t most) {
  uint32_t bits = kSmallestBits;
  while (bits < most && (size_t{1} << bits) < count) {
    ++bits;
  }
  return bits;
}

}  // namespace

CKeyLookup::CKeyLookup(std::span<const uint32_t> keys) {
  const uint32_t filterBits = BitsFor(kFilterBitsPerKey * keys.size(), kLargestFilterBits);
  FilterShift = 32 - filterBits;
  Filter.assign((size_t{1} << filterBits) / 64, 0);
  const uint32_t slotBits = BitsFor(kSlotsPerKey * keys.size(), 30);
  SlotShift = 32 - slotBits;
  SlotMask = (uint32_t{1} << slotBits) - 1;
  Slots.assign(size_t{1} << slotBits, kNoKey);
  for (uint32_t id = 0; id < keys.size(); ++id) {
    const uint32_t key = keys[id];
    const uint32_t hash = key * 0x9E3779B1u;
    const uint32_t bit = hash >> FilterShift;
    Filter[bit >> 6] |= uint64_t{1} << (bit & 63);
    uint32_t slot = hash >> SlotShift;
    while (Slots[slot] != kNoKey) {
      slot = (slot + 1) & SlotMask;
    }
    Slots[slot] = key | uint64_t{id} << 32;
  }
}
