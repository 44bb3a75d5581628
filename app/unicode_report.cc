#include "app/unicode_report.h"

// Collapses results to one record per language, in order of first appearance. It keeps the best
// record by CompareResults and gives every kept record the form charset.
std::vector<DetectResult> OneRecordPerLanguage(const std::vector<DetectResult>& results,
                                               int32_t formCharsetId) {
  std::vector<DetectResult> languages;
  for (const DetectResult& result : results) {
    DetectResult candidate = result;
    // The charset is replaced before comparing, so two records of one language differ only in
    // their scores and other fields.
    candidate.CharsetId = formCharsetId;
    bool seen = false;
    for (DetectResult& language : languages) {
      if (language.Language == result.Language) {
        seen = true;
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
