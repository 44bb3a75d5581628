// Ranking the text of a detect run as it is read.
//
// The plain ranking takes the text piece by piece (plain_ranking.h), and the
// Unicode form is recognised as the pieces come (unicode_form.h), so memory
// stays the same whatever the size of the text; a Unicode text is then
// ranked from its first bytes, which hold the language sample
// (unicode_text.h). The robust ranking needs the whole text at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "stats/ranking.h"
#include "stats/text_file.h"

struct TextRanking {
  bool TextRead = false;                    ///< the whole text could be read
  std::optional<int32_t> UnicodeCharsetId;  ///< for a Unicode text, the charset its report names
  /// In path order. How each file was read; the scores only when the text was read (else 0).
  std::vector<FileScore> Scores;
};

/// Ranks the text that `read` gives against the statistics files of `paths`:
/// a Unicode text as RankUnicodeText does, any other text with `ranking`
/// (see RankStatisticsFiles).
TextRanking RankText(std::span<const std::u16string_view> paths, const TextPieceReader& read,
                     std::span<const double, kTableCount> weights, Ranking ranking);
