#include "stats/side_by_side.h"

#include <algorithm>

namespace {

// Four lanes at once: GCC's vector extension, one AVX2 instruction each where
// the processor has it, two SSE2 ones otherwise. Element by element the same
// IEEE additions as on single doubles.
using Lanes4 = double __attribute__((vector_size(32)));

// Vectors pass only by reference: by value, how they are passed would
// depend on whether the caller was built for AVX.
[[gnu::always_inline]] inline void Load(Lanes4& lanes, const double* values) {
  __builtin_memcpy(&lanes, values, sizeof lanes);
}

[[gnu::always_inline]] inline void Add(Lanes4& sums, const double* values) {
  Lanes4 lanes;
  Load(lanes, values);
  sums += lanes;
}

[[gnu::always_inline]] inline void Store(const Lanes4& lanes, double* values) {
  __builtin_memcpy(values, &lanes, sizeof lanes);
}

static_assert(kLanes == 8, "the loop below adds eight lanes as two vectors of four");

/// The per-position loop: each lane's three sums are chains of additions in
/// position order; the lanes run side by side. Built also for AVX2, picked at
/// run time; the arithmetic, and so every sum, is the same either way (no
/// fused operations: only additions).
[[gnu::target_clones("avx2", "default")]] void AddRows(const uint8_t* bytes,
                                                       const uint16_t* pairIds,
                                                       const uint32_t* tripleIds, size_t positions,
                                                       const double* singles, const double* pairs,
                                                       const double* triples, LaneSums& sums) {
  // Per table (single bytes, pairs, triples) its eight sums, as two vectors.
  double* const sumRows[kTableCount] = {sums.Singles.data(), sums.Pairs.data(),
                                        sums.Triples.data()};
  Lanes4 lanes[kTableCount][2];
  for (size_t n = 0; n < kTableCount; ++n) {
    Load(lanes[n][0], sumRows[n]);
    Load(lanes[n][1], sumRows[n] + 4);
  }
  for (size_t p = 0; p < positions; ++p) {
    const double* const rows[kTableCount] = {singles + size_t{bytes[p]} * kLanes,
                                             pairs + size_t{pairIds[p]} * kLanes,
                                             triples + size_t{tripleIds[p]} * kLanes};
    for (size_t n = 0; n < kTableCount; ++n) {
      Add(lanes[n][0], rows[n]);
      Add(lanes[n][1], rows[n] + 4);
    }
  }
  for (size_t n = 0; n < kTableCount; ++n) {
    Store(lanes[n][0], sumRows[n]);
    Store(lanes[n][1], sumRows[n] + 4);
  }
}

}  // namespace

void CLaneRows::Reset(const CPreparedText& text) {
  Reset(text.PairKeys().size(), text.TripleKeys().size());
}

void CLaneRows::Reset(size_t pairCount, size_t tripleCount) {
  TripleStart = PairRow(0) + pairCount;
  const size_t size = (TripleStart + tripleCount) * kLanes;
  // Each row on a cache line of its own.
  Storage.resize(size + kLanes);
  const auto address = reinterpret_cast<uintptr_t>(Storage.data());
  const size_t skip = (kRowAlignment - address % kRowAlignment) % kRowAlignment / sizeof(double);
  Values = std::span(Storage).subspan(skip, size);
  std::fill(Values.begin(), Values.end(), kNoFrequency);
}

void CLaneRows::ClearLane(size_t lane) {
  for (size_t at = lane; at < Values.size(); at += kLanes) {
    Values[at] = kNoFrequency;
  }
}

void CLaneRows::AddPositions(const CPreparedText& text, LaneSums& sums) const {
  AddRows(text.PositionBytes().data(), text.PositionPairIds().data(),
          text.PositionTripleIds().data(), text.PositionBytes().size(), Values.data(),
          Values.data() + 256 * kLanes, Values.data() + TripleStart * kLanes, sums);
}
