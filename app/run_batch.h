// The batch command: rank many texts against statistics files read once.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/run_detect.h"
#include "stats/ranking.h"

/// How the paths of the list are separated, and how the records are printed.
enum class BatchForm {
  /// /batch: one path per line. Each text's record is the line
  /// "Text: \"<escaped path>\"" (see escape.h), then its report lines or its
  /// one error line.
  Lines,
  /// /batch0: paths ending in NUL. Each text's record is the path as given,
  /// NUL, then its report lines or its one error line, then NUL.
  Nul,
};

/// Reads the list at `listPath` ("-": standard input), the statistics files
/// once, and prints a record per listed text (empty entries are skipped) in
/// list order, ranked as /detect ranks it, without the "Found" and "Using"
/// lines. Statistics files that do not load are reported once, first. A text
/// that does not exist gets "File \"%s\" not found.\n", one that cannot be read
/// "Analyzation failed\n", and the run goes on. Returns 0 when every text was
/// ranked, -1 when one was not, when the list cannot be read ("List \"%s\"
/// cannot be read.\n") or when no statistics file was found.
int RunBatch(std::u16string_view listPath, BatchForm form,
             const std::optional<std::array<double, 3>>& weights, Ranking ranking,
             const DetectSettings& settings);
