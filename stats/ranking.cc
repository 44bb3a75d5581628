#include "stats/ranking.h"

#include "stats/parallel.h"
#include "stats/robust_score.h"
#include "stats/score.h"

namespace {

std::vector<FileScore> RankRobustly(std::span<const std::u16string_view> paths, CRobustText& text) {
  // Every file is read before any is scored: the English ones serve all.
  std::vector<FileScore> scores(paths.size());
  std::vector<StatisticsFileContent> contents(paths.size());
  ForEachInParallel(paths.size(), [&](size_t j) {
    scores[j].Read = ReadStatisticsFileWithinMemory(paths[j], contents[j]);
    if (scores[j].Read == StatFileRead::Loaded) {
      scores[j].Language = contents[j].Language;
      scores[j].CharsetId = contents[j].CharsetId;
    } else {
      contents[j] = {};
    }
  });
  UseEnglishModels(text, contents);
  ForEachInParallel(paths.size(), [&](size_t j) {
    if (scores[j].Read == StatFileRead::Loaded) {
      scores[j].Score = text.LogLikelihood(contents[j].Tables, contents[j].CharsetId);
    }
  });
  MakeLikelihoodsRelative(scores, text.EvidenceCount());
  return scores;
}

}  // namespace

std::vector<FileScore> RankUnicodeText(std::span<const std::u16string_view> paths,
                                       const CUnicodeText& text,
                                       std::span<const double, kTableCount> weights) {
  return ScoreStatisticsFiles(paths, [&text, weights](const StatisticsFileContent& content) {
    return text.ForCharset(content.CharsetId).Score(content.Tables, weights);
  });
}

void UseEnglishModels(CRobustText& text, std::span<const StatisticsFileContent> contents) {
  constexpr LanguageTag kEnglish{{'E', 'N', 'G', 0}};
  for (const CharsetFamily family : {CharsetFamily::Ascii, CharsetFamily::Ebcdic}) {
    for (const StatisticsFileContent& content : contents) {
      if (content.Language == kEnglish && GetCharsetFamily(content.CharsetId) == family) {
        text.UseEnglish(family, content.Tables);
        break;
      }
    }
  }
}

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
    CRobustText robust(*text);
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
