#include "stats/ranking.h"

#include "stats/robust_score.h"
#include "stats/score.h"

namespace {

std::vector<FileScore> RankRobustly(std::span<const std::u16string_view> paths,
                                    const CRobustText& text) {
  std::vector<FileScore> scores =
      ScoreStatisticsFiles(paths, [&text](const StatisticsFileContent& content) {
        return text.LogLikelihood(content.Tables, content.CharsetId);
      });
  MakeLikelihoodsRelative(scores, text.EvidenceCount());
  return scores;
}

}  // namespace

void MakeLikelihoodsRelative(std::vector<FileScore>& scores, uint64_t evidenceCount) {
  std::vector<double> logLikelihoods;
  for (const FileScore& score : scores) {
    if (score.Read == StatFileRead::Loaded) {
      logLikelihoods.push_back(score.Score);
    }
  }
  const std::vector<double> relative = RelativeLikelihoods(logLikelihoods, evidenceCount);
  size_t next = 0;
  for (FileScore& score : scores) {
    if (score.Read == StatFileRead::Loaded) {
      score.Score = relative[next++];
    }
  }
}

std::vector<FileScore> RankStatisticsFiles(std::span<const std::u16string_view> paths,
                                           std::optional<std::span<const uint8_t>> text,
                                           std::span<const double, kTableCount> weights,
                                           Ranking ranking) {
  if (!text) {
    return ScoreStatisticsFiles(paths, nullptr);
  }
  if (ranking == Ranking::Robust) {
    const CRobustText robust(*text);
    if (robust.EvidenceCount() > 0) {
      return RankRobustly(paths, robust);
    }
  }
  // The text's sequences are numbered once, for every file.
  const CPreparedText prepared(*text);
  return ScoreStatisticsFiles(paths, [&prepared, weights](const StatisticsFileContent& content) {
    return prepared.Score(content.Tables, weights);
  });
}
