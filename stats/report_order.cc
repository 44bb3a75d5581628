/*
 * Sorts and condenses detect results for a report: CompareResults ranks by score with NaN after
 * every number, ReportsFirst breaks equal scores by charset id, OrderForReport sorts and may
 * replace the best record, and OneRecordPerLanguage keeps one record per language.
 */
#include "stats/report_order.h"

#include <algorithm>
#include <cmath>

int CompareResults(const DetectResult& a, const DetectResult& b) {
  const bool aIsNumber = !std::isnan(a.Score);
  const bool bIsNumber = !std::isnan(b.Score);
  if (aIsNumber != bIsNumber) {
    return aIsNumber ? -1 : 1;
  }
  if (a.Score > b.Score) {
    return -1;
  }
  if (a.Score < b.Score) {
    return 1;
  }
  return 0;
}

bool ReportsFirst(const DetectResult& a, const DetectResult& b) {
  const int order = CompareResults(a, b);
  return order != 0 ? order < 0 : a.CharsetId < b.CharsetId;
}

void OrderForReport(std::vector<DetectResult>& results, int32_t fallbackCharsetId) {
  std::stable_sort(results.begin(), results.end(), ReportsFirst);
  // Indexing requires a non-empty list; after the sort a best score of exactly 0 means nothing
  // scored above 0, while a NaN best does not trigger this.
  if (results[0].Score == 0.0) {
    results[0] = {fallbackCharsetId, kDefaultLanguageTag, 100.0};
  }
}

std::vector<DetectResult> OneRecordPerLanguage(const std::vector<DetectResult>& results,
                                               int32_t formCharsetId) {
  std::vector<DetectResult> languages;
  for (const DetectResult& result : results) {
    DetectResult candidate = result;
    candidate.CharsetId = formCharsetId;
    bool seen = false;
    for (DetectResult& language : languages) {
      if (language.Language == result.Language) {
        seen = true;
        // Only a strictly better score replaces the kept record, so for scores 5 then 5 the first
        // record stays.
        if (CompareResults(candidate, language) < 0) {
          language = candidate;
        }
      }
    }
    if (!seen) {
      languages.push_back(candidate);
    }
  }
  return languages;
}
