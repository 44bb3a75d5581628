#include "stats/sequence_index.h"

#include <algorithm>

namespace {

struct Posting {
  uint32_t Key;
  uint32_t Model;
  double Value;
};

/// Sorts by key, keeping the order of equal keys: a stable radix sort on the
/// three low bytes of the key, the only ones a sequence key uses.
void SortByKey(std::vector<Posting>& postings) {
  std::vector<Posting> buffer(postings.size());
  for (int shift = 0; shift < 24; shift += 8) {
    size_t starts[257] = {};
    for (const Posting& posting : postings) {
      ++starts[((posting.Key >> shift) & 0xFF) + 1];
    }
    for (size_t b = 1; b < 257; ++b) {
      starts[b] += starts[b - 1];
    }
    for (const Posting& posting : postings) {
      buffer[starts[(posting.Key >> shift) & 0xFF]++] = posting;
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
  SortByKey(postings);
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
