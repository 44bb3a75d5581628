/*
 * Turns one text's detection results into its ranked report lines.
 */
#include "app/report.h"

#include <algorithm>
#include <span>

#include "app/format.h"
#include "charset/charset_registry.h"

std::u16string FormatReport(std::vector<DetectResult> results, std::optional<uint32_t> top,
                            int32_t fallbackCharsetId) {
  OrderForReport(results, fallbackCharsetId);
  // After ordering, the first record is the reference, so its line shows 100%; this read is why at
  // least one result is required.
  const double best = results[0].Score;
  // Without top every line is printed; top 3 of 10 results gives 3 lines.
  const size_t lines = std::min<size_t>(results.size(), top.value_or(UINT32_MAX));
  std::u16string report;
  for (size_t j = 0; j < lines; ++j) {
    const DetectResult& result = results[j];
    report += Format(u"Detected: % 15s (%.4S) with %8.4f%%\n",
                     {GetCharsetName(result.CharsetId),
                      std::span<const uint8_t>(result.Language.Bytes), result.Score * 100 / best},
                     Controls::Escaped);
  }
  return report;
}
