#include "stats/text_ranking.h"

#include "stats/unicode_form.h"
#include "stats/unicode_text.h"

std::vector<DetectResult> ReportRecords(std::span<const FileScore> scores) {
  std::vector<DetectResult> records;
  records.reserve(scores.size());
  for (const FileScore& score : scores) {
    records.push_back(score.Read == StatFileRead::Loaded
                          ? DetectResult{score.CharsetId, score.Language, score.Score}
                          : DetectResult{});
  }
  return records;
}

TextRanking RankText(std::span<const std::u16string_view> paths,
                     std::optional<std::span<const uint8_t>> text,
                     std::span<const double, kTableCount> weights, Ranking ranking) {
  TextRanking ranked;
  const RecognizedForm form = text ? RecognizeUnicodeForm(*text) : RecognizedForm{};
  if (form.Form == UnicodeForm::None) {
    ranked.Files = RankStatisticsFiles(paths, text, weights, ranking);
    ranked.Records = ReportRecords(ranked.Files);
    return ranked;
  }
  const CUnicodeText unicode(*text, form);
  ranked.Files = RankUnicodeText(paths, unicode, weights);
  ranked.FallbackCharsetId = unicode.FormCharsetId();
  ranked.Records = OneRecordPerLanguage(ReportRecords(ranked.Files), ranked.FallbackCharsetId);
  return ranked;
}
