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
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "stats/file_scoring.h"
#include "stats/model_image.h"
#include "stats/ranking.h"
#include "stats/robust_score.h"
#include "stats/sequence_index.h"
#include "stats/stat_file.h"
#include "stats/unicode_text.h"

class CModelSet {
 public:
  /// Reads every statistics file of `paths` (spread over the processors).
  /// With `image`, the model image of those files (model_image.h), none is
  /// read: both rankings look the texts up in the image. `paths` and `image`
  /// must then outlive the set.
  explicit CModelSet(std::span<const std::u16string_view> paths,
                     const CModelImage* image = nullptr);
  CModelSet(const CModelSet&) = delete;
  CModelSet& operator=(const CModelSet&) = delete;

  /// How reading each file went, in path order: Read, Language and CharsetId
  /// as RankStatisticsFiles gives them, Score 0.
  std::span<const FileScore> Files() const { return FileResults; }

  /// The number of entries of file j's three tables (0 unless it loaded;
  /// 0 for a set read through an image).
  size_t EntryCount(size_t j) const;

  /// Table `n` of the loaded files inverted; model m is the m-th file that
  /// loaded. Requires a set made without an image.
  const CSequenceIndex& Index(int n) const { return *Indexes[static_cast<size_t>(n)]; }

  /// What RankStatisticsFiles gives for these files and `text`. Read only:
  /// may be called from several threads at once.
  std::vector<FileScore> Rank(std::span<const uint8_t> text,
                              std::span<const double, kTableCount> weights, Ranking ranking) const;

  /// What RankUnicodeText gives for these files and the Unicode `text`. A set
  /// read through an image reads the files once, for the first such text (the
  /// image holds no text as each charset writes it). Read only, as Rank.
  std::vector<FileScore> RankUnicode(const CUnicodeText& text,
                                     std::span<const double, kTableCount> weights) const;

 private:
  std::vector<double> PlainScores(std::span<const uint8_t> text,
                                  std::span<const double, kTableCount> weights) const;
  /// Each loaded model's log-likelihood of `text`, by model.
  std::vector<double> RobustScores(const CRobustText& text) const;

  std::span<const std::u16string_view> Paths;
  const CModelImage* Image;
  std::vector<FileScore> FileResults;
  std::vector<StatisticsFileContent> Contents;           // by file; empty tables unless loaded
  std::vector<size_t> LoadedFiles;                       // model m is file LoadedFiles[m]
  std::vector<std::unique_ptr<CSequenceIndex>> Indexes;  // one per table
  // Through an image: the files read for the first Unicode text.
  mutable std::once_flag UnicodeContentsRead;
  mutable std::vector<FileScore> UnicodeReads;
  mutable std::vector<StatisticsFileContent> UnicodeContents;
};
