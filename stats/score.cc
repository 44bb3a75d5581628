/*
 * Numbers a text's distinct pairs and triples once, so that each model is scored by resolving its
 * tables into per-id arrays and then summing those arrays over the positions. The constructor
 * fills the per-position byte, pair id and triple id, and builds the lookups Score and
 * side-by-side scoring use. ComputeScore and AnalyzeFile wrap this for a single model.
 */
#include "stats/score.h"

#include "stats/resolve_table.h"
#include "stats/text_file.h"

CPreparedText::CPreparedText(std::span<const uint8_t> text) : CPreparedText(text, SIZE_MAX) {}

CPreparedText::CPreparedText(std::span<const uint8_t> text, size_t mostTriples)
    : PairIdOfKey(65536, CKeyIndex::kAbsent), PairBits(65536 / 64, 0) {
  // With four bytes or fewer there are no positions: every array stays empty, and Score sums
  // nothing.
  if (text.size() <= 4) {
    return;
  }
  size_t positions = text.size() - 4;
  PairIds.resize(positions);
  TripleIds.resize(positions);
  for (size_t p = 0; p < positions; ++p) {
    const uint32_t pair = text[p] | static_cast<uint32_t>(text[p + 1]) << 8;
    const uint32_t triple = pair | static_cast<uint32_t>(text[p + 2]) << 16;
    // Once the limit is reached, the first position whose triple is new ends the piece; p > 0
    // keeps at least one position. Example: with mostTriples 1, "ababX..." stops at p = 1, whose
    // "bab" is new.
    if (Triples.Keys().size() >= mostTriples && p > 0 &&
        Triples.Find(triple) == CKeyIndex::kAbsent) {
      positions = p;  // a new triple would pass the limit
      break;
    }
    if (PairIdOfKey[pair] == CKeyIndex::kAbsent) {
      PairIdOfKey[pair] = PairCount++;
      PairBits[pair >> 6] |= uint64_t{1} << (pair & 63);
      PairKeysById.push_back(pair);
    }
    // Pair ids stay below 65536, the number of pair keys, so they fit in 16 bits.
    PairIds[p] = static_cast<uint16_t>(PairIdOfKey[pair]);
    TripleIds[p] = Triples.Insert(triple);
  }
  // Singles takes its length from the truncated count, so PositionCount reports only the prepared
  // positions.
  Singles.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(positions));
  PairIds.resize(positions);
  TripleIds.resize(positions);
  TripleLookup = CKeyLookup(Triples.Keys());
}

double CPreparedText::Score(const CStatistics& model) const {
  return Score(SnapshotTables(model), model.Weights);
}

double CPreparedText::Score(const SequenceTables& tables,
                            std::span<const double, kTableCount> weights) const {
  // Each table is resolved once into a value per id of the text, so the loop below reads by id.
  const std::vector<double> singles =
      ResolveTable(tables[0], 0, 256, [](uint32_t key) { return key; });
  const std::vector<double> pairs =
      ResolveTable(tables[1], 1, PairCount, [this](uint32_t key) { return PairIdOfKey[key]; });
  const std::vector<double> triples =
      ResolveTable(tables[2], 2, static_cast<uint32_t>(Triples.Keys().size()),
                   [this](uint32_t key) { return TripleIdOf(key); });
  double s0 = 0;
  double s1 = 0;
  double s2 = 0;
  for (size_t p = 0; p < Singles.size(); ++p) {
    s0 += singles[Singles[p]];
    s1 += pairs[PairIds[p]];
    s2 += triples[TripleIds[p]];
  }
  // The grouping follows the definition in score.h, so the result matches it bit for bit.
  return (weights[0] * s0 + weights[1] * s1) + weights[2] * s2;
}

bool ComputeScore(const CStatistics& model, std::span<const uint8_t> text, double& score) {
  score = CPreparedText(text).Score(model);
  return true;
}

bool AnalyzeFile(std::u16string_view path, const CStatistics& model, double& score) {
  TextBuffer text;
  // When the read fails, `score` is left unchanged.
  if (!ReadTextFile(path, text)) {
    return false;
  }
  return ComputeScore(model, text.View(), score);
}
