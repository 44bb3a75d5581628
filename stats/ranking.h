// Ranking a text against many statistics files: the plain ranking of the
// weighted frequency sums, or the robust ranking of likelihoods.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "charset/charset_family.h"
#include "stats/file_scoring.h"
#include "stats/model_image.h"
#include "stats/robust_score.h"
#include "stats/unicode_text.h"

enum class Ranking {
  Plain,   ///< the weighted sum of the frequencies of the text's sequences (score.h)
  Robust,  ///< the likelihood of the text's evidence (robust_score.h)
};

/// Reads each statistics file of `paths` and, when a text is given, scores
/// it. Plain: each loaded file's score with `weights`. Robust: each loaded
/// file's likelihood per run of evidence relative to the best file's, in
/// (0, 1], `weights` unused; a text without evidence (nothing but white space,
/// controls and markup) is ranked plainly instead. Results in path order.
/// With `image`, the image of the files of `paths` (one of another number of
/// files is not used), a text is ranked from it instead, with the same results.
std::vector<FileScore> RankStatisticsFiles(std::span<const std::u16string_view> paths,
                                           std::optional<std::span<const uint8_t>> text,
                                           std::span<const double, kTableCount> weights,
                                           Ranking ranking, const CModelImage* image = nullptr);

/// Reads each statistics file of `paths` and scores, with `weights`, the
/// Unicode `text` as the file's charset writes it (unicode_text.h).
std::vector<FileScore> RankUnicodeText(std::span<const std::u16string_view> paths,
                                       const CUnicodeText& text,
                                       std::span<const double, kTableCount> weights);

/// Lets the robust ranking of `text` explain shared bytes partly as English:
/// by the first English model of each charset family among `contents`.
void UseEnglishModels(CRobustText& text, std::span<const StatisticsFileContent> contents);

/// The family whose English model a model of `language` and `charsetId` is,
/// when that family has none yet (`found`, by family): the first English
/// model of each charset family, in file order, serves as its background.
std::optional<CharsetFamily> EnglishFamilyStillOpen(const LanguageTag& language, int32_t charsetId,
                                                    const std::array<bool, 2>& found);

/// The robust ranking of `text`, relative (MakeLikelihoodsRelative):
/// `logLikelihoods` gives every model's log-likelihood of a robust text
/// (having let it use the English models), `termsOf(j, text)` model j's
/// TripleTerms (empty when it cannot). Sets English aside (english_aside.h).
std::vector<FileScore> RankRobustText(
    CRobustText& text, const std::function<std::vector<FileScore>(CRobustText&)>& logLikelihoods,
    const std::function<std::vector<double>(size_t, const CRobustText&)>& termsOf);

/// Replaces the log-likelihood of each loaded file of `scores` by its
/// likelihood per run of evidence relative to the best loaded file's
/// (RelativeLikelihoods in robust_score.h).
void MakeLikelihoodsRelative(std::vector<FileScore>& scores, uint64_t evidenceCount);
