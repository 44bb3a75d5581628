// The ranked report: the "Detected:" lines of a text's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "charset/charset_registry.h"
#include "stats/report_order.h"

/// Puts `results` into report order with its fallback record (OrderForReport
/// in stats/report_order.h) and gives one line "Detected: % 15s (%.4S) with %8.4f%%\n" per record,
/// the score as a percentage of the best, the tag shown safely (format.h). With `top`, only the
/// first `top` lines. Requires at least one result.
std::u16string FormatReport(std::vector<DetectResult> results, std::optional<uint32_t> top,
                            int32_t fallbackCharsetId = kDefaultCharsetId);
