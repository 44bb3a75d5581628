// Scoring a block of models side by side: for one prepared text, the values
// of kLanes models are laid out row by row (a row per distinct sequence of the
// text, a lane per model), and every position adds its three rows to the
// lanes' sums. Each lane takes the same terms in the same order as
// CPreparedText::Score gives its one model, so the additions run across
// models at once while every model's sums stay those of the definition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stats/resolve_table.h"
#include "stats/score.h"

/// Models scored together in one block.
inline constexpr size_t kLanes = 8;

/// The three sums of each lane, carried from one piece of a text to the next.
struct LaneSums {
  std::array<double, kLanes> Singles{};
  std::array<double, kLanes> Pairs{};
  std::array<double, kLanes> Triples{};

  /// Lane k's score: (w0 * s0 + w1 * s1) + w2 * s2.
  double Score(size_t k, std::span<const double, kTableCount> weights) const {
    return (weights[0] * Singles[k] + weights[1] * Pairs[k]) + weights[2] * Triples[k];
  }
};

/// The rows of a block of models for one prepared text: every value starts as
/// kNoFrequency (a model lacks the sequence) until Set.
class CLaneRows {
 public:
  /// Makes room for `text`'s sequences and clears every value.
  void Reset(const CPreparedText& text);

  /// Makes room for the 256 single bytes, `pairCount` pairs and `tripleCount`
  /// triples, and clears every value.
  void Reset(size_t pairCount, size_t tripleCount);

  double* Singles(uint32_t byte) { return Row(SingleRow(byte)); }
  double* Pairs(uint32_t id) { return Row(PairRow(id)); }
  double* Triples(uint32_t id) { return &Values[(TripleStart + id) * kLanes]; }

  /// The rows in order: the 256 single bytes, the text's pairs, its triples.
  double* Row(size_t index) { return &Values[index * kLanes]; }
  static size_t SingleRow(uint32_t byte) { return byte; }
  static size_t PairRow(uint32_t id) { return 256 + size_t{id}; }

  /// Sets every value of one lane back to kNoFrequency.
  void ClearLane(size_t lane);

  /// Every value, row by row: the single bytes, the pairs, the triples.
  std::span<double> AllValues() { return Values; }

  /// Adds the rows of every position of `text` (the text of the last Reset)
  /// to the lanes' sums, in position order.
  void AddPositions(const CPreparedText& text, LaneSums& sums) const;

 private:
  static constexpr size_t kRowAlignment = kLanes * sizeof(double);

  std::vector<double> Storage;
  std::span<double> Values;  // within Storage, the first row aligned
  size_t TripleStart = 0;    // first row of the triples
};
