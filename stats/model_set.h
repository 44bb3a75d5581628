// CModelSet: statistics files read once and kept, to rank many texts against
// them. Each text then costs only its own scoring, never a file read, and
// gets the same results as RankStatisticsFiles on the same files, bit for bit.
//
// Both rankings look the text's distinct sequences up once for all models
// (sequence_index.h) and score many models side by side: each model's sums
// take the same terms in the same order as one model scored alone
// (CPreparedText::Score, CRobustText::LogLikelihood), so every score is the
// one the definition gives.
//
// Typical usage:
//   const CModelSet models(paths);
//   for (each text) { std::vector<FileScore> scores = models.Rank(text, weights, ranking); }
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "stats/file_scoring.h"
#include "stats/ranking.h"
#include "stats/robust_score.h"
#include "stats/sequence_index.h"
#include "stats/stat_file.h"

class CModelSet {
 public:
  /// Reads every statistics file of `paths` (spread over the processors).
  explicit CModelSet(std::span<const std::u16string_view> paths);
  CModelSet(const CModelSet&) = delete;
  CModelSet& operator=(const CModelSet&) = delete;

  /// How reading each file went, in path order: Read, Language and CharsetId
  /// as RankStatisticsFiles gives them, Score 0.
  std::span<const FileScore> Files() const { return FileResults; }

  /// The number of entries of file j's three tables (0 unless it loaded).
  size_t EntryCount(size_t j) const;

  /// What RankStatisticsFiles gives for these files and `text`. Read only:
  /// may be called from several threads at once.
  std::vector<FileScore> Rank(std::span<const uint8_t> text,
                              std::span<const double, kTableCount> weights, Ranking ranking) const;

 private:
  std::vector<double> PlainScores(std::span<const uint8_t> text,
                                  std::span<const double, kTableCount> weights) const;
  /// Each loaded model's log-likelihood of `text`, by model.
  std::vector<double> RobustScores(const CRobustText& text) const;

  std::vector<FileScore> FileResults;
  std::vector<StatisticsFileContent> Contents;           // by file; empty tables unless loaded
  std::vector<size_t> LoadedFiles;                       // model m is file LoadedFiles[m]
  std::vector<std::unique_ptr<CSequenceIndex>> Indexes;  // one per table
};
