// CSequenceCounts: how often each single byte, pair and triple occurs in a
// sample text, counted as collection defines it.
//
// At each position p = 0 .. size - 5 the single byte, the pair and the triple
// that start there are counted, stopping at the first byte of the ignore set
// (byte 0 always belongs to it); the last four bytes start nothing.
//
// Each position adds one to exactly one slot: none when its first byte is
// ignored, "the single byte alone" when its second is, "the pair alone" when
// its third is, else its triple. A pair's slots lie side by side in a block
// given to the pair when it is first met, so that counting is one dense
// increment per byte without a branch on the text; the counts of pairs and
// single bytes are then sums over those slots.
//
// A text that meets many pairs for its size (binary data, a short text over
// many byte values) would need far more blocks than it has positions: past
// a budget of blocks it is counted instead with its triples numbered in a
// key index, in time and memory that follow the number of distinct triples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/key_index.h"

class CSequenceCounts {
 public:
  static constexpr uint32_t kPairCount = 65536;

  /// Counts `text`; `ignoreSet` is a NUL-terminated byte string.
  /// REQUIRES: text.size() <= UINT32_MAX.
  CSequenceCounts(std::span<const uint8_t> text, const uint8_t* ignoreSet);

  /// The counts of the single bytes, by byte (256).
  const std::vector<uint32_t>& Singles() const { return SingleCounts; }

  /// The counts of the pairs, by SequenceKey (65536).
  const std::vector<uint32_t>& Pairs() const { return PairCounts; }

  /// Calls visit(key, count) for every triple that occurs, in no fixed order.
  template <typename Visit>
  void ForEachTriple(Visit&& visit) const;

  /// Whether the triples were counted in dense blocks (else in a key index).
  bool CountsTriplesDensely() const { return !Slots.empty(); }

 private:
  bool CountDensely(std::span<const uint8_t> text);
  void SumUp();
  void CountSparsely(std::span<const uint8_t> text);

  /// All bits set for a byte that is counted, none for an ignored byte.
  uint32_t Keep[256];

  /// Slot 0: positions that count nothing; slots 1 + b: the single byte b
  /// alone; then a block of kBlockSize slots per pair met.
  std::vector<uint32_t> Slots;
  /// The offset of each pair's block in Slots; 0 until the pair is met.
  std::vector<uint32_t> BlockOfPair;
  std::vector<uint32_t> SingleCounts;
  std::vector<uint32_t> PairCounts;
  /// The triples of a text counted sparsely, and their counts by id.
  CKeyIndex TripleIndex;
  std::vector<uint32_t> TripleCounts;
};

template <typename Visit>
void CSequenceCounts::ForEachTriple(Visit&& visit) const {
  if (!CountsTriplesDensely()) {
    for (uint32_t id = 0; id < TripleCounts.size(); ++id) {
      visit(TripleIndex.Keys()[id], TripleCounts[id]);
    }
    return;
  }
  for (uint32_t pair = 0; pair < kPairCount; ++pair) {
    if (PairCounts[pair] == 0) {
      continue;
    }
    const uint32_t* block = Slots.data() + BlockOfPair[pair];
    for (uint32_t third = 0; third < 256; ++third) {
      if (block[third] != 0) {
        visit(pair | third << 16, block[third]);
      }
    }
  }
}
