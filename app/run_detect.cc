/*
 * Finds the statistics files, checks that the input exists, and ranks the text against every file
 * in one pass. It then prints one status line per file in path order, followed by the formatted
 * report. A failed search returns -1, and an empty one returns 0 with nothing printed here.
 */
#include "app/run_detect.h"

#include <optional>
#include <vector>

#include "app/input_text.h"
#include "app/model_search.h"
#include "app/print.h"
#include "app/report.h"
#include "stats/text_file.h"
#include "stats/text_ranking.h"

int RunDetect(std::u16string_view inputPath, const std::optional<std::array<double, 3>>& weights,
              Ranking ranking, const DetectSettings& settings) {
  // Without weights on the command line, kStartWeights is used.
  const std::array<double, kTableCount> modelWeights = weights.value_or(kStartWeights);

  const std::optional<ModelSearch> search =
      FindModelPaths(settings.ModelFolders, settings.SharedFolder);
  if (!search) {
    return -1;
  }
  // This is checked before the input path, so finding no files succeeds even when the input is
  // missing.
  if (search->Paths.GetCount() == 0) {
    return 0;
  }
  if (!InputExists(inputPath)) {
    Print(u"File \"%s\" not found.\n", {inputPath});
    return -1;
  }

  const std::vector<std::u16string_view> pathViews = search->Paths.Views();
  const bool progress = !settings.Top;
  if (progress) {
    Print(u"Found %d dat files...\n", {static_cast<int32_t>(pathViews.size())});
  }
  // The text is read once, for every model, as it is scored; the models
  // come from the folder's image when it matches the files found.
  TextRanking ranked = RankText(pathViews, InputTextReader(inputPath), modelWeights, ranking,
                                search->Image ? &*search->Image : nullptr);
  const bool textRead = ranked.TextRead;
  for (size_t j = 0; j < pathViews.size(); ++j) {
    // A file that failed to load is reported whether or not the text was read. "Analyzation
    // failed" prints once for each loaded file when the text could not be read.
    if (ranked.Files[j].Read != StatFileRead::Loaded) {
      Print(u"Error loading statistics file %s.\n", {pathViews[j]});
    } else if (!textRead) {
      Print(u"Analyzation failed\n");
    } else if (progress) {
      Print(u"Using %s...\n", {pathViews[j]});
    }
  }
  // The records are moved into the report; ranked is not used after this line.
  PrintFormatted(FormatReport(std::move(ranked.Records), settings.Top, ranked.FallbackCharsetId));
  return 0;
}
