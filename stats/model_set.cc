#include "stats/model_set.h"

#include <algorithm>

#include "stats/parallel.h"
#include "stats/resolve_table.h"
#include "stats/robust_score.h"
#include "stats/score.h"

namespace {

// The side-by-side sums keep a row of values per distinct sequence of the
// text for a block of models; blocks are narrowed so that the rows stay
// within this many bytes, whatever the text's size.
constexpr size_t kRowBudgetBytes = size_t{4} << 20;

/// Writes, for each of `keys` (row i is key i), the values of the models
/// [first, first + width) into rows of `width` values.
void FillRows(const CSequenceIndex& index, std::span<const uint32_t> keys, uint32_t first,
              size_t width, double* rows) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const CSequenceIndex::Postings postings = index.Find(keys[i]);
    auto at = std::lower_bound(postings.Models.begin(), postings.Models.end(), first);
    for (; at != postings.Models.end() && *at < first + width; ++at) {
      const size_t k = static_cast<size_t>(at - postings.Models.begin());
      rows[i * width + (*at - first)] = postings.Values[k];
    }
  }
}

}  // namespace

CModelSet::CModelSet(std::span<const std::u16string_view> paths)
    : FileResults(paths.size()), Contents(paths.size()) {
  ForEachInParallel(paths.size(), [&](size_t j) {
    FileResults[j].Read = ReadStatisticsFileWithinMemory(paths[j], Contents[j]);
    if (FileResults[j].Read == StatFileRead::Loaded) {
      FileResults[j].Language = Contents[j].Language;
      FileResults[j].CharsetId = Contents[j].CharsetId;
      for (std::vector<SequenceFrequency>& table : Contents[j].Tables) {
        table.shrink_to_fit();  // kept for the whole run: no room to grow
      }
    } else {
      Contents[j] = {};
    }
  });
  std::vector<const SequenceTables*> models;
  for (size_t j = 0; j < paths.size(); ++j) {
    if (FileResults[j].Read == StatFileRead::Loaded) {
      LoadedFiles.push_back(j);
      models.push_back(&Contents[j].Tables);
    }
  }
  for (int n = 0; n < kTableCount; ++n) {
    Indexes.push_back(std::make_unique<CSequenceIndex>(n, models));
  }
}

size_t CModelSet::EntryCount(size_t j) const {
  size_t count = 0;
  for (const std::vector<SequenceFrequency>& table : Contents[j].Tables) {
    count += table.size();
  }
  return count;
}

std::vector<FileScore> CModelSet::Rank(std::span<const uint8_t> text,
                                       std::span<const double, kTableCount> weights,
                                       Ranking ranking) const {
  std::vector<FileScore> scores(FileResults);
  if (ranking == Ranking::Robust) {
    CRobustText robust(text);
    if (robust.EvidenceCount() > 0) {
      UseEnglishModels(robust, Contents);
      for (const size_t j : LoadedFiles) {
        scores[j].Score = robust.LogLikelihood(Contents[j].Tables, Contents[j].CharsetId);
      }
      MakeLikelihoodsRelative(scores, robust.EvidenceCount());
      return scores;
    }
  }
  const std::vector<double> plain = PlainScores(text, weights);
  for (size_t m = 0; m < LoadedFiles.size(); ++m) {
    scores[LoadedFiles[m]].Score = plain[m];
  }
  return scores;
}

std::vector<double> CModelSet::PlainScores(std::span<const uint8_t> text,
                                           std::span<const double, kTableCount> weights) const {
  const CPreparedText prepared(text);
  const std::span<const uint8_t> bytes = prepared.PositionBytes();
  const std::span<const uint32_t> pairIds = prepared.PositionPairIds();
  const std::span<const uint32_t> tripleIds = prepared.PositionTripleIds();
  std::array<uint32_t, 256> singleKeys;
  for (uint32_t key = 0; key < singleKeys.size(); ++key) {
    singleKeys[key] = key;
  }
  const size_t pairRows = prepared.PairKeys().size();
  const size_t rowCount = singleKeys.size() + pairRows + prepared.TripleKeys().size();
  const size_t modelCount = LoadedFiles.size();
  const size_t blockWidth = std::clamp<size_t>(kRowBudgetBytes / (rowCount * sizeof(double)), 1,
                                               std::max<size_t>(modelCount, 1));

  std::vector<double> scores(modelCount);
  std::vector<double> rows;
  std::vector<double> sums;
  for (size_t first = 0; first < modelCount; first += blockWidth) {
    const size_t width = std::min(blockWidth, modelCount - first);
    rows.assign(rowCount * width, kNoFrequency);
    double* const singles = rows.data();
    double* const pairs = singles + singleKeys.size() * width;
    double* const triples = pairs + pairRows * width;
    const auto block = static_cast<uint32_t>(first);
    FillRows(*Indexes[0], singleKeys, block, width, singles);
    FillRows(*Indexes[1], prepared.PairKeys(), block, width, pairs);
    FillRows(*Indexes[2], prepared.TripleKeys(), block, width, triples);
    // Per model, the three sums over the positions in position order.
    sums.assign(3 * width, 0.0);
    double* const s0 = sums.data();
    double* const s1 = s0 + width;
    double* const s2 = s1 + width;
    for (size_t p = 0; p < bytes.size(); ++p) {
      const double* const r0 = singles + bytes[p] * width;
      const double* const r1 = pairs + pairIds[p] * width;
      const double* const r2 = triples + size_t{tripleIds[p]} * width;
      for (size_t k = 0; k < width; ++k) {
        s0[k] += r0[k];
        s1[k] += r1[k];
        s2[k] += r2[k];
      }
    }
    for (size_t k = 0; k < width; ++k) {
      scores[first + k] = (weights[0] * s0[k] + weights[1] * s1[k]) + weights[2] * s2[k];
    }
  }
  return scores;
}
