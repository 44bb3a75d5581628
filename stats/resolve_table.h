// Resolving a model's table against a text: the model's value for each of the
// text's distinct sequences of one length, found by one walk over the table's
// entries rather than one lookup per sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "core/key_index.h"
#include "stats/statistics.h"

/// Added for a sequence the model lacks: x + (-0.0) is x for every double x.
inline constexpr double kNoFrequency = -0.0;

/// The table's value for each id of the text's sequences of table `n`
/// (`idOf` maps a key to its id or CKeyIndex::kAbsent); kNoFrequency where the
/// table has none. Of two entries with one key the later counts, as when a
/// statistics file is loaded.
template <typename IdOf>
std::vector<double> ResolveTable(const std::vector<SequenceFrequency>& table, int n,
                                 uint32_t idCount, IdOf idOf) {
  std::vector<double> values(idCount, kNoFrequency);
  for (const SequenceFrequency& entry : table) {
    if (!IsSequenceKeyOf(n, entry.Key)) {
      continue;
    }
    const uint32_t id = idOf(entry.Key);
    if (id != CKeyIndex::kAbsent) {
      values[id] = entry.Value;
    }
  }
  return values;
}
