// Scoring: how well a text matches a model.
//
// Over every position p = 0 .. size - 5 of the text (none when the size is 4
// or less) the model's frequencies of the single byte, the pair and the triple
// that start at p are added, in position order and in doubles, to the sums
// s0, s1 and s2; a sequence the model lacks adds nothing. Zero bytes are looked
// up like any other. The score is
//   (Weights[0] * s0 + Weights[1] * s1) + Weights[2] * s2.
//
// A text is scored against many models, so its sequences are numbered once
// (CPreparedText) and each model is resolved once per distinct sequence of the
// text; the per-position loop then reads dense arrays. Adding -0.0 for a
// missing sequence leaves every sum bit for bit as the plain definition gives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/key_index.h"
#include "stats/key_lookup.h"
#include "stats/statistics.h"

/// A text with its sequences numbered: for each position the id of its pair
/// and of its triple among the text's distinct pairs and triples.
class CPreparedText {
 public:
  explicit CPreparedText(std::span<const uint8_t> text);

  /// Only the first positions of `text`, as many as hold at most
  /// `mostTriples` distinct triples (at least one position when it has any):
  /// the rest is left to the next piece (see PositionCount).
  CPreparedText(std::span<const uint8_t> text, size_t mostTriples);

  /// The positions prepared.
  size_t PositionCount() const { return Singles.size(); }

  /// The score of the text against `model`, exactly as defined above.
  double Score(const CStatistics& model) const;

  /// The score against a model given by its tables' entries (as a statistics
  /// file holds them; of two entries with one key the later counts) and weights.
  double Score(const SequenceTables& tables, std::span<const double, kTableCount> weights) const;

  // For scoring many models side by side (side_by_side.h): per position its
  // byte and the ids of its pair and triple, and the keys of the ids.
  std::span<const uint8_t> PositionBytes() const { return Singles; }
  std::span<const uint16_t> PositionPairIds() const { return PairIds; }
  std::span<const uint32_t> PositionTripleIds() const { return TripleIds; }
  std::span<const uint32_t> PairKeys() const { return PairKeysById; }
  std::span<const uint32_t> TripleKeys() const { return Triples.Keys(); }

  /// The id of a pair key (below 2^16), or CKeyIndex::kAbsent. A bit per
  /// pair key, in the cache, answers for the pairs the text lacks.
  uint32_t PairIdOf(uint32_t key) const {
    return (PairBits[key >> 6] >> (key & 63) & 1) != 0 ? PairIdOfKey[key] : CKeyIndex::kAbsent;
  }

  /// The id of a triple key (below 2^24), or CKeyIndex::kAbsent (see key_lookup.h).
  uint32_t TripleIdOf(uint32_t key) const { return TripleLookup.IdOf(key); }

 private:
  std::vector<uint8_t> Singles;   // the byte at each position
  std::vector<uint16_t> PairIds;  // a text has at most 2^16 distinct pairs
  std::vector<uint32_t> TripleIds;
  std::vector<uint32_t> PairIdOfKey;  // dense over all 65536 pair keys
  std::vector<uint64_t> PairBits;     // set for the text's pairs
  std::vector<uint32_t> PairKeysById;
  uint32_t PairCount = 0;
  CKeyIndex Triples;
  CKeyLookup TripleLookup;
};

/// Scores `text` against `model` into `score`. Always true. Only tests,
/// benchmarks and fuzzing call it: detection scores a CPreparedText.
bool ComputeScore(const CStatistics& model, std::span<const uint8_t> text, double& score);

/// Reads the text at `path` whole and scores it. False, with `score`
/// unchanged, when the text cannot be read whole (see ReadTextFile). Only
/// tests call it.
bool AnalyzeFile(std::u16string_view path, const CStatistics& model, double& score);
