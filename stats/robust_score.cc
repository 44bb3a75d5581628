#include "stats/robust_score.h"

#include <algorithm>
#include <cmath>

#include "charset/charset_family.h"
#include "stats/markup.h"
#include "stats/resolve_table.h"

namespace {

// Weights of the triple, pair and single-byte predictions of the next byte.
constexpr double kTripleWeight = 0.6;
constexpr double kPairWeight = 0.3;
constexpr double kSingleWeight = 0.1;
// The least a model predicts for any byte: what it cannot explain costs
// log(kFloor) instead of ruling the model out for good.
constexpr double kFloor = 1e-6;
// Shared bytes: the model's share in the mixture, and the background's
// prediction for any shared byte.
constexpr double kModelShare = 0.05;
constexpr double kBackground = 0.03;

/// White space and controls: no model predicts them.
bool IsEvidence(uint8_t byte) {
  return byte > 0x20 && byte != 0x7F;
}

double Frequency(double value) {
  return value > 0 && value < INFINITY ? value : 0.0;
}

/// numerator / denominator as a probability; 0 without a denominator.
double Conditional(double numerator, double denominator) {
  return denominator > 0 ? std::min(numerator / denominator, 1.0) : 0.0;
}

}  // namespace

CRobustText::CRobustText(std::span<const uint8_t> text) : PairIdOfKey(65536, CKeyIndex::kAbsent) {
  const std::vector<uint8_t> kept = RemoveMarkup(text);
  auto pairId = [this](uint32_t pair) {
    if (PairIdOfKey[pair] == CKeyIndex::kAbsent) {
      PairIdOfKey[pair] = PairCount++;
    }
    return PairIdOfKey[pair];
  };
  for (size_t p = 2; p < kept.size(); ++p) {
    if (!IsEvidence(kept[p])) {
      continue;
    }
    const uint32_t lead = kept[p - 2] | static_cast<uint32_t>(kept[p - 1]) << 8;
    const uint32_t tail = kept[p - 1] | static_cast<uint32_t>(kept[p]) << 8;
    const uint32_t id = TripleIndex.Insert(lead | static_cast<uint32_t>(kept[p]) << 16);
    if (id == Triples.size()) {
      Triples.push_back({pairId(lead), pairId(tail), 0});
    }
    ++Triples[id].Count;
    ++Evidence;
  }
}

double CRobustText::LogLikelihood(const SequenceTables& tables, int32_t charsetId) const {
  const CharsetFamily family = GetCharsetFamily(charsetId);
  const std::vector<uint32_t>& keys = TripleIndex.Keys();
  const std::vector<double> singles =
      ResolveTable(tables[0], 0, 256, [](uint32_t key) { return key; });
  const std::vector<double> pairs =
      ResolveTable(tables[1], 1, PairCount, [this](uint32_t key) { return PairIdOfKey[key]; });
  const std::vector<double> triples =
      ResolveTable(tables[2], 2, static_cast<uint32_t>(keys.size()),
                   [this](uint32_t key) { return TripleIndex.Find(key); });
  double sum = 0;
  for (size_t id = 0; id < keys.size(); ++id) {
    const uint32_t key = keys[id];
    const auto first = static_cast<uint8_t>(key);
    const auto middle = static_cast<uint8_t>(key >> 8);
    const auto last = static_cast<uint8_t>(key >> 16);
    const Triple& triple = Triples[id];
    double p =
        kTripleWeight * Conditional(Frequency(triples[id]), Frequency(pairs[triple.LeadPairId])) +
        kPairWeight * Conditional(Frequency(pairs[triple.TailPairId]), Frequency(singles[middle])) +
        kSingleWeight * std::min(Frequency(singles[last]), 1.0) + kFloor;
    if (IsSharedByte(family, first) && IsSharedByte(family, middle) && IsSharedByte(family, last)) {
      p = kModelShare * p + (1 - kModelShare) * kBackground;
    }
    sum += triple.Count * std::log(p);
  }
  return sum;
}

std::vector<double> RelativeLikelihoods(std::span<const double> logLikelihoods,
                                        uint64_t evidenceCount) {
  std::vector<double> relative(logLikelihoods.size(), 1.0);
  if (evidenceCount == 0 || logLikelihoods.empty()) {
    return relative;
  }
  double best = -INFINITY;
  for (const double value : logLikelihoods) {
    best = std::max(best, value);
  }
  for (size_t j = 0; j < logLikelihoods.size(); ++j) {
    const double value = logLikelihoods[j];
    relative[j] = std::isnan(value) ? 0.0 : std::exp((value - best) / evidenceCount);
  }
  return relative;
}
