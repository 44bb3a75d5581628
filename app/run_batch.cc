/*
 * Runs the batch command. It finds and loads the statistics files once, then reads the list and
 * splits it into text paths. Texts are ranked in groups of kTextsAtOnce in parallel, and each
 * group's records are printed in list order before the next group starts. RankText returns each
 * record as a finished string, and each parallel call writes only its own slot.
 */
#include "app/run_batch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/escape.h"
#include "app/input_text.h"
#include "app/model_search.h"
#include "app/print.h"
#include "app/report.h"
#include "platform/native_string.h"
#include "platform/path.h"
#include "stats/model_set.h"
#include "stats/parallel.h"
#include "stats/text_file.h"
#include "stats/text_ranking.h"

namespace {

// Texts ranked at once, on the processors, before their records are printed
// in list order: enough to keep them busy, few enough to hold in memory.
constexpr size_t kTextsAtOnce = 16;

/// The entries of a list, separated by `separator`; empty entries left out.
std::vector<std::u16string> SplitList(std::span<const uint8_t> bytes, char separator) {
  std::vector<std::u16string> entries;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t start = 0;
  while (start < text.size()) {
    // find gives npos when no separator is left, and min turns that into the end of the text, so a
    // final entry without a separator is still taken: "a\n\nb" gives "a" and "b".
    const size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) {
      entries.push_back(platform::FromNativeString(text.substr(start, end - start)));
    }
    start = end + 1;
  }
  return entries;
}

struct TextRecord {
  std::u16string Text;
  bool Ranked = false;
};

/// One text's record: its name, then its report or its error line.
TextRecord RankText(const CModelSet& models, std::u16string_view path, BatchForm form,
                    std::span<const double, kTableCount> weights, Ranking ranking,
                    std::optional<uint32_t> top) {
  // Only the line form escapes the path, since a line break in a name would split its record; the
  // NUL form writes the path exactly.
  const std::u16string shown = form == BatchForm::Lines ? EscapeName(path) : std::u16string(path);
  TextRecord record;
  record.Text = form == BatchForm::Lines ? Format(u"Text: \"%s\"\n", {shown})
                                         : shown + std::u16string(1, u'\0');
  TextBuffer text;
  if (!platform::PathExists(path)) {
    record.Text += Format(u"File \"%s\" not found.\n", {shown});
  } else if (!ReadTextFile(path, text)) {
    record.Text += u"Analyzation failed\n";
  } else if (std::optional<TextRanking> unicode =
                 RankIfUnicode(text.View(), [&models, weights](const CUnicodeText& unicodeText) {
                   return models.RankUnicode(unicodeText, weights);
                 })) {
    // As /detect reports it: named by its form, ranked by language.
    record.Text += FormatReport(std::move(unicode->Records), top, unicode->FallbackCharsetId);
    record.Ranked = true;
  } else {
    const std::vector<FileScore> scores = models.Rank(text.View(), weights, ranking);
    record.Text += FormatReport(ReportRecords(scores), top);
    record.Ranked = true;
  }
  if (form == BatchForm::Nul) {
    record.Text.push_back(u'\0');
  }
  return record;
}

}  // namespace

int RunBatch(std::u16string_view listPath, BatchForm form,
             const std::optional<std::array<double, 3>>& weights, Ranking ranking,
             const DetectSettings& settings) {
  // This assignment compiles only while kTableCount equals 3, the length of the /weights array.
  const std::array<double, kTableCount> modelWeights = weights.value_or(kStartWeights);
  const std::optional<ModelSearch> modelPaths =
      FindModelPaths(settings.ModelFolders, settings.SharedFolder);
  // A failed /models folder and an empty search both end the run before the list is read.
  if (!modelPaths || modelPaths->Paths.GetCount() == 0) {
    return -1;
  }

  TextBuffer list;
  if (!ReadInputText(listPath, list)) {
    Print(u"List \"%s\" cannot be read.\n", {listPath});
    return -1;
  }
  const std::vector<std::u16string> texts =
      SplitList(list.View(), form == BatchForm::Lines ? '\n' : '\0');

  const std::vector<std::u16string_view> modelViews = modelPaths->Paths.Views();
  // The models are read from the folder's image when it matches.
  const CModelImage* const image = modelPaths->Image ? &*modelPaths->Image : nullptr;
  const CModelSet models(modelViews, image);
  for (size_t j = 0; j < modelViews.size(); ++j) {
    if (models.Files()[j].Read != StatFileRead::Loaded) {
      Print(u"Error loading statistics file %s.\n", {modelViews[j]});
    }
  }

  bool allRanked = true;
  std::vector<TextRecord> records;
  for (size_t first = 0; first < texts.size(); first += kTextsAtOnce) {
    // assign resets every slot to an empty, unranked record; the last group holds only what is
    // left, so 40 texts run as 16, 16 and 8.
    records.assign(std::min(kTextsAtOnce, texts.size() - first), {});
    ForEachInParallel(records.size(), [&](size_t k) {
      records[k] = RankText(models, texts[first + k], form, modelWeights, ranking, settings.Top);
    });
    std::u16string out;
    // Records are joined by index rather than by finishing order, so the output follows the list.
    for (const TextRecord& record : records) {
      out += record.Text;
      allRanked = allRanked && record.Ranked;
    }
    PrintFormatted(out);
  }
  // A single unranked text makes the exit code -1, although the records of the other texts are
  // still printed.
  return allRanked ? 0 : -1;
}
