#include "stats/collect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/sequence_counts.h"
#include "stats/text_file.h"

namespace {

/// Appends the sequences of `counts` that occur and reach `threshold`; the
/// sequence at index i has the key firstKey + i * keyStep.
void AppendKept(const uint32_t* counts, uint32_t size, uint32_t firstKey, uint32_t keyStep,
                uint32_t threshold, std::vector<CCountTable::Node>& kept) {
  for (uint32_t i = 0; i < size; ++i) {
    if (counts[i] != 0 && counts[i] >= threshold) {
      CCountTable::Node node;
      node.Key = firstKey + i * keyStep;
      node.Value = counts[i];
      kept.push_back(node);
    }
  }
}

/// The sequences of table n that occur and reach `threshold`.
std::vector<CCountTable::Node> KeptSequences(const CSequenceCounts& counts, int n,
                                             uint32_t threshold) {
  std::vector<CCountTable::Node> kept;
  if (n == 0) {
    AppendKept(counts.Singles().data(), 256, 0, 1, threshold, kept);
  } else if (n == 1) {
    AppendKept(counts.Pairs().data(), CSequenceCounts::kPairCount, 0, 1, threshold, kept);
  } else {
    for (uint32_t pair = 0; pair < CSequenceCounts::kPairCount; ++pair) {
      if (counts.Pairs()[pair] != 0) {
        AppendKept(counts.TriplesOf(pair), 256, pair, 1u << 16, threshold, kept);
      }
    }
  }
  return kept;
}

/// Stores the kept sequences into `table` as shares of the running `total`,
/// in descending order of count (equal counts by ascending key).
void StoreFrequencies(std::vector<CCountTable::Node>& kept, uint64_t& total,
                      CFrequencyTable& table) {
  std::sort(kept.begin(), kept.end(), [](const CCountTable::Node& a, const CCountTable::Node& b) {
    const int32_t order = CompareCounts(a, b);
    return order != 0 ? order < 0 : a.Key < b.Key;
  });
  for (const CCountTable::Node& node : kept) {
    total += node.Value;
  }
  for (const CCountTable::Node& node : kept) {
    table.Lookup(node.Key) = static_cast<double>(node.Value) / static_cast<double>(total);
  }
}

}  // namespace

uint32_t TruncateThreshold(double value) {
  constexpr double kTwoToThe63 = 9223372036854775808.0;
  if (std::isnan(value) || std::fabs(value) >= kTwoToThe63) {
    return 0;
  }
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

int32_t CompareCounts(const CCountTable::Node& left, const CCountTable::Node& right) {
  // The sign of right - left, without the overflow of a 32-bit difference.
  return (right.Value > left.Value) - (right.Value < left.Value);
}

void CollectStatistics(CStatistics& model, const uint8_t* ignoreSet, std::span<const uint8_t> text,
                       double fraction) {
  const CSequenceCounts counts(text, ignoreSet);

  const auto size = static_cast<double>(text.size());
  const uint32_t thresholds[kTableCount] = {
      TruncateThreshold(size * fraction),
      TruncateThreshold((size * 0.5) * fraction),
      TruncateThreshold((size / 3.0) * fraction),
  };
  // 64 bits: a 32-bit total wraps for samples of about 1.4 GB.
  uint64_t total = 0;
  for (int n = 0; n < kTableCount; ++n) {
    std::vector<CCountTable::Node> kept = KeptSequences(counts, n, thresholds[n]);
    StoreFrequencies(kept, total, model.Tables[n]);
  }
}

bool CollectFile(std::u16string_view path, CStatistics& model, const uint8_t* ignoreSet,
                 double fraction) {
  TextBuffer text;
  if (!ReadTextFile(path, text)) {
    return false;
  }
  model.Flag = 0;
  if (text.Size != 0) {
    CollectStatistics(model, ignoreSet, text.View(), fraction);
  }
  return true;
}
