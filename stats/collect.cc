#include "stats/collect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/sequence_counts.h"
#include "stats/text_file.h"

namespace {

/// Appends a sequence that occurs and reaches `threshold`.
void KeepIfFrequent(uint32_t key, uint32_t count, uint32_t threshold,
                    std::vector<CCountTable::Node>& kept) {
  if (count != 0 && count >= threshold) {
    CCountTable::Node node;
    node.Key = key;
    node.Value = count;
    kept.push_back(node);
  }
}

/// The sequences of table n that occur and reach `threshold`.
std::vector<CCountTable::Node> KeptSequences(const CSequenceCounts& counts, int n,
                                             uint32_t threshold) {
  std::vector<CCountTable::Node> kept;
  if (n == 2) {
    counts.ForEachTriple([threshold, &kept](uint32_t key, uint32_t count) {
      KeepIfFrequent(key, count, threshold, kept);
    });
    return kept;
  }
  const std::vector<uint32_t>& byKey = n == 0 ? counts.Singles() : counts.Pairs();
  for (uint32_t key = 0; key < byKey.size(); ++key) {
    KeepIfFrequent(key, byKey[key], threshold, kept);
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
