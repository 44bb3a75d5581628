#include "stats/sequence_index.h"

#include <algorithm>

namespace {

struct Posting {
  uint32_t Key;
  uint32_t Model;
  double Value;
};

/// Sorts by key, keeping the order of equal keys: a stable radix sort of
/// 12-bit digits over the `keyBits` low bits of the key, the only ones the
/// table's keys use (one pass for single bytes, two for pairs and triples).
void SortByKey(std::vector<Posting>& postings, int keyBits) {
  constexpr int kDigitBits = 12;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::vector<Posting> buffer(postings.size());
  std::vector<size_t> starts(kBuckets + 1);
  for (int shift = 0; shift < keyBits; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const Posting& posting : postings) {
      ++starts[((posting.Key >> shift) & (kBuckets - 1)) + 1];
    }
    for (size_t b = 1; b <= kBuckets; ++b) {
      starts[b] += starts[b - 1];
    }
    for (const Posting& posting : postings) {
      buffer[starts[(posting.Key >> shift) & (kBuckets - 1)]++] = posting;
    }
    postings.swap(buffer);
  }
}

}  // namespace

CSequenceIndex::CSequenceIndex(int n, std::span<const SequenceTables* const> models) {
  std::vector<Posting> postings;
  size_t total = 0;
  for (const SequenceTables* tables : models) {
    total += (*tables)[n].size();
  }
  postings.reserve(total);
  for (uint32_t m = 0; m < models.size(); ++m) {
    for (const SequenceFrequency& entry : (*models[m])[n]) {
      if (IsSequenceKeyOf(n, entry.Key)) {
        postings.push_back({entry.Key, m, entry.Value});
      }
    }
  }
  // Model by model, in file order: after a stable sort by key a key's
  // postings stand in model order, and a model's later entry after its earlier.
  SortByKey(postings, 8 * (n + 1));
  Models.reserve(postings.size());
  Values.reserve(postings.size());
  for (size_t i = 0; i < postings.size(); ++i) {
    const Posting& posting = postings[i];
    const bool newKey = Keys.empty() || Keys.back() != posting.Key;
    if (newKey) {
      Keys.push_back(posting.Key);
      Starts.push_back(static_cast<uint32_t>(Models.size()));
    } else if (Models.back() == posting.Model) {
      Values.back() = posting.Value;  // the model's later entry counts
      continue;
    }
    Models.push_back(posting.Model);
    Values.push_back(posting.Value);
  }
  Starts.push_back(static_cast<uint32_t>(Models.size()));
  Keys.shrink_to_fit();
  Starts.shrink_to_fit();
  Models.shrink_to_fit();
  Values.shrink_to_fit();
}

CSequenceIndex::Postings CSequenceIndex::Find(uint32_t key) const {
  const auto at = std::lower_bound(Keys.begin(), Keys.end(), key);
  if (at == Keys.end() || *at != key) {
    return {};
  }
  const size_t i = static_cast<size_t>(at - Keys.begin());
  const size_t begin = Starts[i];
  const size_t size = Starts[i + 1] - begin;
  return {std::span(Models).subspan(begin, size), std::span(Values).subspan(begin, size)};
}
