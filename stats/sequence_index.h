// CSequenceIndex: one table of many models, inverted: for every key any of
// the models has, the models that have it with their frequencies. A text then
// looks each of its distinct sequences up once for all models, instead of
// every model walking all of its entries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/statistics.h"

class CSequenceIndex {
 public:
  /// The models that have one key, in ascending model order, and their values.
  struct Postings {
    std::span<const uint32_t> Models;
    std::span<const double> Values;
  };

  /// Indexes table `n` of each model (model j is `models[j]`). As when a
  /// statistics file is loaded, of two entries of one key in a model the later
  /// counts, and a key that cannot be a sequence of table `n` is left out.
  CSequenceIndex(int n, std::span<const SequenceTables* const> models);

  /// The postings of `key`; empty when no model has it.
  Postings Find(uint32_t key) const;

  /// Every key some model has, ascending.
  std::span<const uint32_t> IndexedKeys() const { return Keys; }

 private:
  std::vector<uint32_t> Keys;    // ascending, distinct
  std::vector<uint32_t> Starts;  // postings of Keys[i]: [Starts[i], Starts[i + 1])
  std::vector<uint32_t> Models;
  std::vector<double> Values;
};
