#include "stats/ranking.h"

#include <array>
#include <optional>

#include "stats/plain_ranking.h"
#include "stats/robust_score.h"

namespace {

constexpr LanguageTag kEnglish{{'E', 'N', 'G', 0}};

/// The family whose English model a file of `language` and `charsetId` is,
/// when that family has none yet: the first English file of each charset
/// family, in file order, serves as its background.
std::optional<CharsetFamily> EnglishFamilyStillOpen(const LanguageTag& language, int32_t charsetId,
                                                    const std::array<bool, 2>& found) {
  const CharsetFamily family = GetCharsetFamily(charsetId);
  if (language != kEnglish || found[static_cast<size_t>(family)]) {
    return std::nullopt;
  }
  return family;
}

/// UseEnglishModels for files not yet read: found by their headers.
void UseEnglishFiles(CRobustText& text, std::span<const std::u16string_view> paths) {
  std::array<bool, 2> found = {false, false};
  for (const std::u16string_view path : paths) {
    if (found[0] && found[1]) {
      return;
    }
    LanguageTag language;
    int32_t charsetId = 0;
    if (!ReadStatisticsHeader(path, language, charsetId)) {
      continue;
    }
    const std::optional<CharsetFamily> family = EnglishFamilyStillOpen(language, charsetId, found);
    StatisticsFileContent content;
    if (family && ReadStatisticsFileWithinMemory(path, content) == StatFileRead::Loaded) {
      text.UseEnglish(*family, content.Tables);
      found[static_cast<size_t>(*family)] = true;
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
  std::array<bool, 2> found = {false, false};
  for (const StatisticsFileContent& content : contents) {
    if (const std::optional<CharsetFamily> family =
            EnglishFamilyStillOpen(content.Language, content.CharsetId, found)) {
      text.UseEnglish(*family, content.Tables);
      found[static_cast<size_t>(*family)] = true;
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
  CPlainRanking plain(paths, weights);
  plain.Add(*text);
  return plain.Finish();
}
