/*
 * Ranks a text against statistics files, plainly or robustly, either reading the files where they
 * lie or looking their values up in a folder's model image. The robust path first computes a
 * log-likelihood for each file. RankRobustText then takes the charset family of the best-scoring
 * file and compares that family's best English file and best non-English file term by term to find
 * English runs. It subtracts the likelihood of an aside text built from those runs from every file
 * of that family, and makes the log-likelihoods relative over the evidence that remains. The two
 * functions passed to RankRobustText decide where the values come from: files read in blocks,
 * contents held in memory, or the image.
 */
#include "stats/ranking.h"

#include <algorithm>
#include <array>
#include <optional>

#include "stats/english_aside.h"
#include "stats/image_robust.h"
#include "stats/lane_writer.h"
#include "stats/parallel.h"
#include "stats/plain_ranking.h"
#include "stats/robust_score.h"
#include "stats/stat_entries.h"

namespace {

constexpr LanguageTag kEnglish{{'E', 'N', 'G', 0}};

/// UseEnglishModels for files not yet read: found by their headers.
void UseEnglishFiles(CRobustText& text, std::span<const std::u16string_view> paths) {
  // found holds one flag per charset family. In path order, the first English file of each family
  // whose content loads supplies that family's English model, and the scan stops once both
  // families have one. A file whose header reads but whose content does not load is passed over,
  // so a later English file can serve in its place.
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

/// Each file of `paths` read where it lies, its entries written straight
/// into its lane of a block's rows, chunk by chunk of the text's triples; the
/// log-likelihood of `text` under each loaded file as its score.
std::vector<FileScore> RobustLogLikelihoods(std::span<const std::u16string_view> paths,
                                            const CRobustText& text) {
  std::vector<FileScore> results(paths.size());
  std::vector<RobustSums> sums((paths.size() + kLanes - 1) / kLanes, RobustSums{});
  // Every file is read again for every chunk, so memory follows one chunk and one block's rows,
  // not the size of the files.
  for (size_t c = 0; c < text.ChunkCount(); ++c) {
    const CRobustChunk chunk(text, c);
    ForEachInParallel(sums.size(), [&](size_t block) {
      // Kept by each thread from block to block.
      thread_local CLaneRows rows;
      thread_local std::vector<uint8_t> buffer;
      rows.Reset(chunk.PairCount(), chunk.TripleCount());
      std::array<int32_t, kLanes> charsetIds{};
      const size_t begin = block * kLanes;
      for (size_t j = begin; j < std::min(begin + kLanes, paths.size()); ++j) {
        CLaneWriter<CRobustChunk> writer(chunk, rows, j - begin);
        StatFileHeader header;
        const StatFileRead read = ReadStatisticsEntries(paths[j], buffer, header, writer);
        // The first chunk records each file's outcome, and any later failure overwrites it. A file
        // that failed on one chunk keeps that failure even if later reads load.
        if (c == 0 || read != StatFileRead::Loaded) {
          results[j] = {read, header.Language, header.CharsetId};  // loaded only if always loaded
        }
        charsetIds[j - begin] = header.CharsetId;
        if (read != StatFileRead::Loaded) {
          rows.ClearLane(j - begin);  // what a file read in part wrote is not its content
        }
      }
      AddRobustTerms(chunk, rows, charsetIds, sums[block]);
    });
  }
  for (size_t j = 0; j < results.size(); ++j) {
    // Sums of files that did not load are dropped, and their Score is 0.
    results[j].Score = results[j].Read == StatFileRead::Loaded ? sums[j / kLanes][j % kLanes] : 0;
  }
  return results;
}

/// The loaded file of `scores` with the best score among those `accept` takes.
template <typename Accept>
std::optional<size_t> BestLoaded(const std::vector<FileScore>& scores, Accept accept) {
  // With the strict >, the earliest of equal scores wins. The result is nullopt when no loaded
  // file is accepted.
  std::optional<size_t> best;
  for (size_t j = 0; j < scores.size(); ++j) {
    if (scores[j].Read == StatFileRead::Loaded && accept(scores[j]) &&
        (!best || scores[j].Score > scores[*best].Score)) {
      best = j;
    }
  }
  return best;
}

std::vector<FileScore> RankRobustly(std::span<const std::u16string_view> paths, CRobustText& text) {
  return RankRobustText(
      text,
      [paths](CRobustText& part) {
        UseEnglishFiles(part, paths);
        return RobustLogLikelihoods(paths, part);
      },
      [paths](size_t j, const CRobustText& part) {
        // File j is read whole again. An empty result makes RankRobustText skip the aside step.
        StatisticsFileContent content;
        if (ReadStatisticsFileWithinMemory(paths[j], content) != StatFileRead::Loaded) {
          return std::vector<double>();
        }
        return part.TripleTerms(content.Tables, content.CharsetId);
      });
}

/// RankRobustly through the image of the files: no file is read.
std::vector<FileScore> RankRobustlyFromImage(const CModelImage& image, CRobustText& text) {
  return RankRobustText(
      text,
      [&image](CRobustText& part) {
        // logLikelihoods holds one value per image file, so it is taken here by file index j.
        CImageRobust robust(image, part);
        robust.UseEnglishModels();
        std::vector<FileScore> scores = ImageFileScores(image);
        const std::vector<double> logLikelihoods = robust.LogLikelihoods();
        for (size_t j = 0; j < scores.size(); ++j) {
          scores[j].Score = logLikelihoods[j];
        }
        return scores;
      },
      [&image](size_t j, const CRobustText& part) {
        return part.TripleTerms(ImageModelTables(image, static_cast<uint32_t>(j), part),
                                image.Files()[j].CharsetId);
      });
}

}  // namespace

// The family is returned only for an English file whose family has no English model yet, so the
// caller's first match in each family wins.
std::optional<CharsetFamily> EnglishFamilyStillOpen(const LanguageTag& language, int32_t charsetId,
                                                    const std::array<bool, 2>& found) {
  const CharsetFamily family = GetCharsetFamily(charsetId);
  if (language != kEnglish || found[static_cast<size_t>(family)]) {
    return std::nullopt;
  }
  return family;
}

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

std::vector<FileScore> RankRobustText(
    CRobustText& text, const std::function<std::vector<FileScore>(CRobustText&)>& logLikelihoods,
    const std::function<std::vector<double>(size_t, const CRobustText&)>& termsOf) {
  std::vector<FileScore> scores = logLikelihoods(text);
  uint64_t evidence = text.EvidenceCount();
  // With no loaded file there is nothing to compare, and the raw scores are returned without being
  // made relative.
  const std::optional<size_t> best = BestLoaded(scores, [](const FileScore&) { return true; });
  if (!best) {
    return scores;
  }
  const CharsetFamily family = GetCharsetFamily(scores[*best].CharsetId);
  auto inFamily = [family](const FileScore& score) {
    return GetCharsetFamily(score.CharsetId) == family;
  };
  const std::optional<size_t> english = BestLoaded(scores, [&](const FileScore& score) {
    return score.Language == kEnglish && inFamily(score);
  });
  const std::optional<size_t> other = BestLoaded(scores, [&](const FileScore& score) {
    return score.Language != kEnglish && inFamily(score);
  });
  // The aside step needs both an English file and a non-English file in the best file's family;
  // otherwise every score is made relative over the whole evidence.
  if (english && other) {
    const std::vector<double> englishTerms = termsOf(*english, text);
    const std::vector<double> otherTerms = termsOf(*other, text);
    if (!englishTerms.empty() && !otherTerms.empty()) {
      const std::optional<std::vector<bool>> runs =
          EnglishRuns(text, family, englishTerms, otherTerms);
      if (runs) {
        CRobustText aside(text.KeptText(), *runs);
        const std::vector<FileScore> asideScores = logLikelihoods(aside);
        // Only files in the best file's family lose the aside's log-likelihood, but the evidence
        // shrinks for all files. For example, evidence of 1000 with an aside of 200 makes every
        // file relative over 800.
        for (size_t j = 0; j < scores.size(); ++j) {
          if (scores[j].Read == StatFileRead::Loaded && inFamily(scores[j])) {
            scores[j].Score -= asideScores[j].Score;
          }
        }
        evidence -= aside.EvidenceCount();
      }
    }
  }
  MakeLikelihoodsRelative(scores, evidence);
  return scores;
}

// The loaded files' scores are passed in file order, and the results go back to the same files in
// the same order; files that did not load keep their scores.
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
                                           Ranking ranking, const CModelImage* image) {
  // An image that records a different number of files is dropped, and the files are read instead.
  if (image != nullptr && image->Files().size() != paths.size()) {
    image = nullptr;
  }
  if (!text) {
    return image ? ImageFileScores(*image) : ScoreStatisticsFiles(paths, nullptr);
  }
  // A robust ranking of a text with no evidence falls back to the plain ranking.
  if (ranking == Ranking::Robust) {
    CRobustText robust(*text);
    if (robust.EvidenceCount() > 0) {
      return image ? RankRobustlyFromImage(*image, robust) : RankRobustly(paths, robust);
    }
  }
  CPlainRanking plain(paths, weights, image);
  plain.Add(*text);
  return plain.Finish();
}
