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
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

  /// The counts of the 256 triples that begin with `pair`, by third byte.
  /// REQUIRES: Pairs()[pair] != 0.
  const uint32_t* TriplesOf(uint32_t pair) const { return Slots.data() + BlockOfPair[pair]; }

 private:
  void Count(std::span<const uint8_t> text, const uint8_t* ignoreSet);
  void SumUp();

  /// Slot 0: positions that count nothing; slots 1 + b: the single byte b
  /// alone; then a block of kBlockSize slots per pair met.
  std::vector<uint32_t> Slots;
  /// The offset of each pair's block in Slots; 0 until the pair is met.
  std::vector<uint32_t> BlockOfPair;
  std::vector<uint32_t> SingleCounts;
  std::vector<uint32_t> PairCounts;
};
