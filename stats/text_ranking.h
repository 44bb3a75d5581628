// Ranking the text of a detect run for its report, as the text is read.
//
// The plain ranking takes the text piece by piece (plain_ranking.h), and the
// Unicode form is recognised as the pieces come (unicode_form.h), so memory
// stays the same whatever the size of the text; a Unicode text is then
// ranked from its first bytes, which hold the language sample
// (unicode_text.h). The robust ranking needs the whole text at once.
// The report's records come from the files' outcomes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "charset/charset_registry.h"
#include "stats/file_scoring.h"
#include "stats/model_image.h"
#include "stats/ranking.h"
#include "stats/report_order.h"
#include "stats/text_file.h"
#include "stats/unicode_text.h"

/// The records of `scores` for a report, in the same order: a loaded file's
/// charset, language and score; a zero record (charset 0, no language, score
/// 0) for a file that did not load.
std::vector<DetectResult> ReportRecords(std::span<const FileScore> scores);

/// One text ranked against many statistics files.
struct TextRanking {
  /// Whether the whole text could be read; without it every loaded file scores 0.
  bool TextRead = false;
  /// Each file's outcome, in path order.
  std::vector<FileScore> Files;
  /// The report's records before they are ordered (OrderForReport): one per
  /// file, or, for a text in a Unicode form, one per language in that form
  /// (OneRecordPerLanguage).
  std::vector<DetectResult> Records;
  /// The charset of the report's fallback record: the text's Unicode form,
  /// or kDefaultCharsetId.
  int32_t FallbackCharsetId = kDefaultCharsetId;
};

/// Ranks the files for a Unicode text: RankUnicodeText, or a model set's RankUnicode.
using UnicodeRanker = std::function<std::vector<FileScore>(const CUnicodeText&)>;

/// The ranking of `text`, held whole, when it is in a Unicode form: as
/// RankText ranks it (by language, the records in that form), the files
/// ranked by `rank`; nothing for any other text.
std::optional<TextRanking> RankIfUnicode(std::span<const uint8_t> text, const UnicodeRanker& rank);

/// Ranks the text that `read` gives against the statistics files of `paths`:
/// a text in a Unicode form as RankUnicodeText does with `weights`, any
/// other as RankStatisticsFiles does with `weights` and `ranking`. Both
/// rankings read the models from `image` when given, which must match the
/// files of `paths` (CModelImage::OpenMatching), with the same results.
TextRanking RankText(std::span<const std::u16string_view> paths, const TextPieceReader& read,
                     std::span<const double, kTableCount> weights, Ranking ranking,
                     const CModelImage* image = nullptr);
