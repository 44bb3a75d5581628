#include "app/run_detect.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/input_text.h"
#include "app/model_search.h"
#include "app/print.h"
#include "app/report.h"
#include "charset/charset_registry.h"
#include "stats/file_scoring.h"
#include "stats/ranking.h"
#include "stats/report_order.h"
#include "stats/score.h"
#include "stats/stat_file.h"
#include "stats/statistics.h"
#include "stats/text_file.h"
#include "stats/unicode_form.h"
#include "stats/unicode_text.h"

int RunDetect(std::u16string_view inputPath, const std::optional<std::array<double, 3>>& weights,
              Ranking ranking, const DetectSettings& settings) {
  const std::array<double, kTableCount> modelWeights = weights.value_or(kStartWeights);

  const std::optional<CPathList> paths =
      FindModelPaths(settings.ModelFolders, settings.SharedFolder);
  if (!paths) {
    return -1;
  }
  if (paths->GetCount() == 0) {
    return 0;
  }
  if (!InputExists(inputPath)) {
    Print(u"File \"%s\" not found.\n", {inputPath});
    return -1;
  }

  const uint32_t count = paths->GetCount();
  std::vector<DetectResult> results(count);
  const bool progress = !settings.Top;
  if (progress) {
    Print(u"Found %d dat files...\n", {static_cast<int32_t>(count)});
  }

  // The text is read once, for every model.
  TextBuffer text;
  const bool textRead = ReadInputText(inputPath, text);
  const std::vector<std::u16string_view> pathViews = paths->Views();
  std::optional<CUnicodeText> unicode;
  if (textRead) {
    const RecognizedForm form = RecognizeUnicodeForm(text.View());
    if (form.Form != UnicodeForm::None) {
      unicode.emplace(text.View(), form);
    }
  }
  const std::vector<FileScore> scores =
      unicode ? RankUnicodeText(pathViews, *unicode, modelWeights)
              : RankStatisticsFiles(pathViews, textRead ? std::optional(text.View()) : std::nullopt,
                                    modelWeights, ranking);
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

  if (unicode) {
    results = OneRecordPerLanguage(results, unicode->FormCharsetId());
  }
  PrintFormatted(FormatReport(std::move(results), settings.Top,
                              unicode ? unicode->FormCharsetId() : kDefaultCharsetId));
  return 0;
}
