#include "stats/ranking.h"

#include "stats/robust_score.h"
#include "stats/score.h"

namespace {

constexpr LanguageTag kEnglish{{'E', 'N', 'G', 0}};

/// Gives `text` the background of the first English file of each charset
/// family among `paths`, found by the files' headers.
void UseEnglishFiles(CRobustText& text, std::span<const std::u16string_view> paths) {
  std::array<bool, 2> found = {false, false};
  for (const std::u16string_view path : paths) {
    LanguageTag language;
    int32_t charsetId = 0;
    if (!ReadStatisticsHeader(path, language, charsetId) || language != kEnglish) {
      continue;
    }
    const CharsetFamily family = GetCharsetFamily(charsetId);
    StatisticsFileContent content;
    if (!found[static_cast<size_t>(family)] &&
        ReadStatisticsFileWithinMemory(path, content) == StatFileRead::Loaded) {
      text.UseEnglish(family, content.Tables);
      found[static_cast<size_t>(family)] = true;
    }
    if (found[0] && found[1]) {
      return;
    }
  }
}

std::vector<FileScore> RankRobustly(std::span<const std::u16string_view> paths, CRobustText& text) {
  UseEnglishFiles(text, paths);
  std::vector<FileScore> scores =
      ScoreStatisticsFiles(paths, [&text](const StatisticsFileContent& content) {
        return text.LogLikelihood(content.Tables, content.CharsetId);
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
