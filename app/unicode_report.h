// The report of a Unicode text: one line per language.
#pragma once

#include <cstdint>
#include <vector>

#include "app/run_detect.h"

/// One record per language of `results`, in order of first appearance, with
/// the best score of its models (as ReportsFirst ranks them) and
/// `formCharsetId` (the text's Unicode form) as its charset: the text's
/// encoding is known, only its language is ranked.
std::vector<DetectResult> OneRecordPerLanguage(const std::vector<DetectResult>& results,
                                               int32_t formCharsetId);
