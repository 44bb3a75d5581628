// The ranked report: the "Detected:" lines of a text's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_detect.h"
#include "charset/charset_registry.h"

/// Sorts `results` into report order (ReportsFirst), replaces the first by the
/// fallback record (`fallbackCharsetId`, ENG, 100) when the best score is exactly 0,
/// and gives one line "Detected: % 15s (%.4S) with %8.4f%%\n" per record, the
/// score as a percentage of the best, the tag shown safely (format.h). With
/// `top`, only the first `top` lines.
/// Requires at least one result.
std::u16string FormatReport(std::vector<DetectResult> results, std::optional<uint32_t> top,
                            int32_t fallbackCharsetId = kDefaultCharsetId);
