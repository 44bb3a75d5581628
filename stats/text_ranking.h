// The ranking of one text for its report: which ranking a text takes (its
// Unicode form, if any, decides) and the records its report is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "charset/charset_registry.h"
#include "stats/file_scoring.h"
#include "stats/ranking.h"
#include "stats/report_order.h"

/// The records of `scores` for a report, in the same order: a loaded file's
/// charset, language and score; a zero record (charset 0, no language, score
/// 0) for a file that did not load.
std::vector<DetectResult> ReportRecords(std::span<const FileScore> scores);

/// One text ranked against many statistics files.
struct TextRanking {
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

/// Ranks `text` against the statistics files of `paths`: a text in a Unicode
/// form (unicode_form.h) by RankUnicodeText with `weights`, any other by
/// RankStatisticsFiles with `weights` and `ranking`. Without a text (it could
/// not be read) each file is only read, and every loaded file scores 0.
TextRanking RankText(std::span<const std::u16string_view> paths,
                     std::optional<std::span<const uint8_t>> text,
                     std::span<const double, kTableCount> weights, Ranking ranking);
