// The detect command: rank a text against every statistics file found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/ranking.h"
#include "stats/report_order.h"

/// What the options /top and /models change in a detect run.
struct DetectSettings {
  /// /top: print only this many report lines, and no "Found" or "Using" lines.
  std::optional<uint32_t> Top;
  /// /models: take the statistics files of these folders, in this order,
  /// instead of those of the current directory or the shared folder.
  std::vector<std::u16string> ModelFolders;
  /// The folder searched when neither /models nor the current directory
  /// gives a statistics file (SharedStatisticsFolder in model_search.h).
  std::u16string SharedFolder;
};

/// Scores the text at `inputPath` ("-": standard input) against the statistics files of the current
/// directory or, when it has none, of `settings.SharedFolder`, and prints the
/// ranked report. `weights`, when given, replace the model's start weights of
/// the plain ranking. The robust ranking reports each file's likelihood per
/// run of evidence as a percentage of the best file's; a text without
/// evidence (no byte that is not white space or markup) is ranked plainly.
/// `settings` may name the statistics folders and shorten the report.
/// Returns the exit status: 0, or -1 when statistics files were found but the
/// input path does not exist, or when a folder of /models holds none.
int RunDetect(std::u16string_view inputPath, const std::optional<std::array<double, 3>>& weights,
              Ranking ranking = Ranking::Plain, const DetectSettings& settings = {});
