#include "stats/side_by_side.h"

#include <algorithm>

namespace {

/// The per-position loop: each lane's three sums are chains of additions in
/// position order; the lanes run side by side. Built also for AVX2, picked at
/// run time, which adds four lanes per instruction; the arithmetic, and so
/// every sum, is the same either way (no fused operations: only additions).
[[gnu::target_clones("avx2", "default")]] void AddRows(const uint8_t* bytes,
                                                       const uint16_t* pairIds,
                                                       const uint32_t* tripleIds, size_t positions,
                                                       const double* singles, const double* pairs,
                                                       const double* triples, LaneSums& sums) {
  double s0[kLanes];
  double s1[kLanes];
  double s2[kLanes];
  std::copy_n(sums.Singles.begin(), kLanes, s0);
  std::copy_n(sums.Pairs.begin(), kLanes, s1);
  std::copy_n(sums.Triples.begin(), kLanes, s2);
  for (size_t p = 0; p < positions; ++p) {
    const double* const r0 = singles + size_t{bytes[p]} * kLanes;
    const double* const r1 = pairs + size_t{pairIds[p]} * kLanes;
    const double* const r2 = triples + size_t{tripleIds[p]} * kLanes;
    for (size_t k = 0; k < kLanes; ++k) {
      s0[k] += r0[k];
      s1[k] += r1[k];
      s2[k] += r2[k];
    }
  }
  std::copy_n(s0, kLanes, sums.Singles.begin());
  std::copy_n(s1, kLanes, sums.Pairs.begin());
  std::copy_n(s2, kLanes, sums.Triples.begin());
}

}  // namespace

void CLaneRows::Reset(const CPreparedText& text) {
  TripleStart = 256 + text.PairKeys().size();
  Values.assign((TripleStart + text.TripleKeys().size()) * kLanes, kNoFrequency);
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
