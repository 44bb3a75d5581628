#include "stats/sequence_counts.h"

#include <algorithm>

namespace {

constexpr uint32_t kSingleAlone = 1;
/// A block: the triples of one pair by third byte, then the pair alone.
constexpr uint32_t kPairAlone = 256;
constexpr uint32_t kBlockSize = 257;

/// The blocks a text of `positions` positions may take before it is counted
/// sparsely: about 16 bytes per position, at least 1 MiB. Prose meets a few
/// thousand pairs whatever its size.
size_t BlockBudget(size_t positions) {
  return positions / 64 + 1024;
}

}  // namespace

CSequenceCounts::CSequenceCounts(std::span<const uint8_t> text, const uint8_t* ignoreSet)
    : Slots(kSingleAlone + 256, 0),
      BlockOfPair(kPairCount, 0),
      SingleCounts(256, 0),
      PairCounts(kPairCount, 0) {
  // Masks rather than flags, so that a position's slot is chosen without the
  // branches that the text's spaces would make unpredictable.
  for (uint32_t& keep : Keep) {
    keep = ~0u;
  }
  Keep[0] = 0;
  for (const uint8_t* byte = ignoreSet; *byte != 0; ++byte) {
    Keep[*byte] = 0;
  }
  if (text.size() <= 4) {
    return;
  }
  if (CountDensely(text)) {
    SumUp();
    return;
  }
  Slots = {};
  BlockOfPair = {};
  CountSparsely(text);
}

bool CSequenceCounts::CountDensely(std::span<const uint8_t> text) {
  const size_t positions = text.size() - 4;
  const size_t budget = BlockBudget(positions);
  // Reserved whole, so that no block is copied as the slots grow; pages that
  // no block reaches are never touched.
  Slots.reserve(Slots.size() + std::min<size_t>(budget, kPairCount) * kBlockSize);
  size_t blocks = 0;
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
      if (++blocks > budget) {
        return false;
      }
      block = static_cast<uint32_t>(Slots.size());
      Slots.resize(Slots.size() + kBlockSize, 0);
      slots = Slots.data();
      BlockOfPair[pair] = block;
    }
    const uint32_t keep0 = Keep[b0];
    const uint32_t keep1 = Keep[b1];
    const uint32_t keep2 = Keep[b2];
    const uint32_t inBlock = block + ((b2 & keep2) | (kPairAlone & ~keep2));
    const uint32_t slot = ((inBlock & keep1) | ((kSingleAlone + b0) & ~keep1)) & keep0;
    ++slots[slot];
  }
  return true;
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

void CSequenceCounts::CountSparsely(std::span<const uint8_t> text) {
  const size_t positions = text.size() - 4;
  for (size_t p = 0; p < positions; ++p) {
    const uint32_t b0 = text[p];
    if (Keep[b0] == 0) {
      continue;
    }
    ++SingleCounts[b0];
    const uint32_t b1 = text[p + 1];
    if (Keep[b1] == 0) {
      continue;
    }
    const uint32_t pair = b0 | b1 << 8;
    ++PairCounts[pair];
    const uint32_t b2 = text[p + 2];
    if (Keep[b2] == 0) {
      continue;
    }
    const uint32_t id = TripleIndex.Insert(pair | b2 << 16);
    if (id == TripleCounts.size()) {
      TripleCounts.push_back(0);
    }
    ++TripleCounts[id];
  }
}
