// Fuzz target: the report of a detect on arbitrary records. Sorts them as
// the report does and checks that the order is a strict weak ordering that
// puts every number before every NaN and higher scores first; formats each
// line as the report does, with names and tags shown safely, and checks that
// each is exactly one line free of control characters.
//
// Input: records of 16 bytes: charset id (4), tag (4), score (8).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/format.h"
#include "charset/charset_registry.h"
#include "stats/report_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<DetectResult> results;
  for (size_t at = 0; at + 16 <= size && results.size() < 256; at += 16) {
    DetectResult result;
    std::memcpy(&result.CharsetId, data + at, 4);
    std::memcpy(result.Language.Bytes.data(), data + at + 4, 4);
    std::memcpy(&result.Score, data + at + 8, 8);
    results.push_back(result);
  }
  for (const DetectResult& a : results) {
    if (ReportsFirst(a, a)) {
      std::abort();  // irreflexive
    }
    for (const DetectResult& b : results) {
      if (ReportsFirst(a, b) && ReportsFirst(b, a)) {
        std::abort();  // asymmetric
      }
      if (CompareResults(a, b) != -CompareResults(b, a)) {
        std::abort();
      }
    }
  }
  std::stable_sort(results.begin(), results.end(), ReportsFirst);
  for (size_t i = 1; i < results.size(); ++i) {
    const DetectResult& before = results[i - 1];
    const DetectResult& after = results[i];
    if (std::isnan(before.Score) && !std::isnan(after.Score)) {
      std::abort();  // numbers first
    }
    if (!std::isnan(after.Score) && before.Score < after.Score) {
      std::abort();  // best first
    }
  }
  const double best = results.empty() ? 1.0 : results[0].Score;
  for (const DetectResult& result : results) {
    const std::u16string line =
        Format(u"Detected: % 15s (%.4S) with %8.4f%%\n",
               {GetCharsetName(result.CharsetId), std::span<const uint8_t>(result.Language.Bytes),
                result.Score * 100 / best},
               Controls::Escaped);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if (line[i] < 0x20 || (line[i] >= 0x7F && line[i] <= 0x9F)) {
        std::abort();  // one line, no terminal controls
      }
    }
    if (line.back() != u'\n' || !line.starts_with(u"Detected: ")) {
      std::abort();
    }
  }
  return 0;
}
