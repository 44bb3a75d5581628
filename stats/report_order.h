// The order of a detect report: which record comes first, what stands in for
// a text that no model scores, and the records of a Unicode text.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/language_tag.h"

/// The result of one statistics file.
struct DetectResult {
  int32_t CharsetId = 0;
  LanguageTag Language{};
  double Score = 0.0;
};

/// Report order: -1 when `a` comes before `b` (a higher score, or a number
/// against NaN), 1 when `b` comes first, 0 when neither does (equal scores,
/// or both NaN). A strict weak ordering for every score.
int CompareResults(const DetectResult& a, const DetectResult& b);

/// Whether `a` is reported before `b`: by `CompareResults`, and among equal
/// scores by ascending charset id, so that a text that several charsets read
/// alike is shown first in the registry's earlier (ISO, then Windows) charset
/// whatever the files are called. The report keeps the list order of files
/// whose score and charset are equal.
bool ReportsFirst(const DetectResult& a, const DetectResult& b);

/// Sorts `results` into report order (ReportsFirst, stable) and replaces the
/// first by the fallback record (`fallbackCharsetId`, ENG, 100) when the best
/// score is exactly 0: a text that no model scores is reported as English.
/// Requires at least one result.
void OrderForReport(std::vector<DetectResult>& results, int32_t fallbackCharsetId);

/// One record per language of `results`, in order of first appearance, with
/// the best score of its models (as ReportsFirst ranks them) and
/// `formCharsetId` (the text's Unicode form) as its charset: the text's
/// encoding is known, only its language is ranked.
std::vector<DetectResult> OneRecordPerLanguage(const std::vector<DetectResult>& results,
                                               int32_t formCharsetId);
