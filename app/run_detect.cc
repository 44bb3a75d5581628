#include "app/run_detect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/input_text.h"
#include "app/model_search.h"
#include "app/print.h"
#include "app/report.h"
#include "app/unicode_report.h"
#include "charset/charset_registry.h"
#include "stats/file_scoring.h"
#include "stats/ranking.h"
#include "stats/stat_discovery.h"
#include "stats/stat_file.h"
#include "stats/statistics.h"
#include "stats/text_file.h"
#include "stats/text_ranking.h"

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

int RunDetect(std::u16string_view inputPath, const std::optional<std::array<double, 3>>& weights,
              Ranking ranking, const DetectSettings& settings) {
  const std::array<double, kTableCount> modelWeights = weights.value_or(kStartWeights);

  CPathList paths;
  if (!FindModelFiles(settings.ModelFolders, paths)) {
    return -1;
  }
  if (paths.GetCount() == 0) {
    Print(u"No statistics data files found.\n");
    return 0;
  }
  if (!InputExists(inputPath)) {
    Print(u"File \"%s\" not found.\n", {inputPath});
    FreePaths(paths);
    return -1;
  }

  const uint32_t count = paths.GetCount();
  std::vector<DetectResult> results(count);
  const bool progress = !settings.Top;
  if (progress) {
    Print(u"Found %d dat files...\n", {static_cast<int32_t>(count)});
  }

  std::vector<std::u16string_view> pathViews;
  for (uint32_t j = 0; j < count; ++j) {
    pathViews.emplace_back(paths.ElementAt(j));
  }
  // The text is read once, for every model, as it is scored.
  const TextRanking ranked = RankText(pathViews, InputTextReader(inputPath), modelWeights, ranking);
  const bool textRead = ranked.TextRead;
  const std::vector<FileScore>& scores = ranked.Scores;
  for (uint32_t j = 0; j < count; ++j) {
    if (scores[j].Read == StatFileRead::Loaded) {
      results[j] = {scores[j].CharsetId, scores[j].Language, scores[j].Score};
      if (textRead) {
        if (progress) {
          Print(u"Using %s...\n", {pathViews[j]});
        }
      } else {
        Print(u"Analyzation failed\n");
      }
    } else {
      Print(u"Error loading statistics file %s.\n", {pathViews[j]});
    }
  }
  FreePaths(paths);

  if (ranked.UnicodeCharsetId) {
    results = OneRecordPerLanguage(results, *ranked.UnicodeCharsetId);
  }
  PrintFormatted(FormatReport(std::move(results), settings.Top,
                              ranked.UnicodeCharsetId.value_or(kDefaultCharsetId)));
  return 0;
}
