#include "stats/sequence_counts.h"

#include <array>

namespace {

constexpr uint32_t kSingleAlone = 1;
/// A block: the triples of one pair by third byte, then the pair alone.
constexpr uint32_t kPairAlone = 256;
constexpr uint32_t kBlockSize = 257;

/// All bits set for a byte that is counted, none for an ignored byte, so that
/// the slot of a position is chosen by masking rather than by branches that
/// the text's spaces would make unpredictable.
std::array<uint32_t, 256> MakeKeepMasks(const uint8_t* ignoreSet) {
  std::array<uint32_t, 256> keep;
  keep.fill(~0u);
  keep[0] = 0;
  for (const uint8_t* byte = ignoreSet; *byte != 0; ++byte) {
    keep[*byte] = 0;
  }
  return keep;
}

}  // namespace

CSequenceCounts::CSequenceCounts(std::span<const uint8_t> text, const uint8_t* ignoreSet)
    : Slots(kSingleAlone + 256, 0),
      BlockOfPair(kPairCount, 0),
      SingleCounts(256, 0),
      PairCounts(kPairCount, 0) {
  Count(text, ignoreSet);
  SumUp();
}

void CSequenceCounts::Count(std::span<const uint8_t> text, const uint8_t* ignoreSet) {
  if (text.size() <= 4) {
    return;
  }
  const std::array<uint32_t, 256> keep = MakeKeepMasks(ignoreSet);
  const size_t positions = text.size() - 4;
  const uint8_t* bytes = text.data();
  uint32_t* slots = Slots.data();
  for (size_t p = 0; p < positions; ++p) {
    const uint32_t b0 = bytes[p];
    const uint32_t b1 = bytes[p + 1];
    const uint32_t b2 = bytes[p + 2];
    const uint32_t pair = b0 | b1 << 8;
    uint32_t block = BlockOfPair[pair];
    if (block == 0) [[unlikely]] {
      // Every pair met gets a block, even one with an ignored byte that never
      // counts into it: deciding would cost a branch per position.
      block = static_cast<uint32_t>(Slots.size());
      Slots.resize(Slots.size() + kBlockSize, 0);
      slots = Slots.data();
      BlockOfPair[pair] = block;
    }
    const uint32_t keep0 = keep[b0];
    const uint32_t keep1 = keep[b1];
    const uint32_t keep2 = keep[b2];
    const uint32_t inBlock = block + ((b2 & keep2) | (kPairAlone & ~keep2));
    const uint32_t slot = ((inBlock & keep1) | ((kSingleAlone + b0) & ~keep1)) & keep0;
    ++slots[slot];
  }
}

void CSequenceCounts::SumUp() {
  for (uint32_t pair = 0; pair < kPairCount; ++pair) {
    if (BlockOfPair[pair] == 0) {
      continue;
    }
    const uint32_t* block = Slots.data() + BlockOfPair[pair];
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < kBlockSize; ++slot) {
      count += block[slot];
    }
    PairCounts[pair] = count;
    SingleCounts[pair & 0xFF] += count;
  }
  for (uint32_t byte = 0; byte < 256; ++byte) {
    SingleCounts[byte] += Slots[kSingleAlone + byte];
  }
}
