#include "stats/text_ranking.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "stats/plain_ranking.h"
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

namespace {

// The most bytes of a Unicode text its language sample can take: four bytes
// for each of its characters and the one after them (a surrogate pair, or the
// longest UTF-8 and UTF-32 sequences), and a byte-order mark.
constexpr size_t kSampleBytes = 4 * (kLanguageSampleLength + 2) + 4;

// The most bytes of a text that may be Unicode held before they are scored.
constexpr size_t kMostWaiting = size_t{8} << 20;

// A text read whole is read in pieces that start at this size and double up
// to kLargestTextPiece: room for a short text is not a mebibyte made and cleared.
constexpr size_t kFirstWholePiece = size_t{64} << 10;

/// The ranking of a text that is not Unicode, from its files' outcomes.
TextRanking SingleByteRanking(bool textRead, std::vector<FileScore> files) {
  TextRanking ranked{textRead, std::move(files), {}, kDefaultCharsetId};
  ranked.Records = ReportRecords(ranked.Files);
  return ranked;
}

/// A Unicode text's ranking from its first bytes, the files ranked by `rank`.
TextRanking RankUnicode(std::span<const uint8_t> text, const RecognizedForm& form,
                        const UnicodeRanker& rank) {
  const CUnicodeText unicode(text, form);
  TextRanking ranked{true, rank(unicode), {}, unicode.FormCharsetId()};
  ranked.Records = OneRecordPerLanguage(ReportRecords(ranked.Files), ranked.FallbackCharsetId);
  return ranked;
}

/// RankUnicodeText of the files of `paths` with `weights`.
UnicodeRanker FilesRanker(std::span<const std::u16string_view> paths,
                          std::span<const double, kTableCount> weights) {
  return
      [paths, weights](const CUnicodeText& text) { return RankUnicodeText(paths, text, weights); };
}

TextRanking Unread(std::span<const std::u16string_view> paths,
                   std::span<const double, kTableCount> weights, const CModelImage* image) {
  return SingleByteRanking(
      false, image ? ImageFileScores(*image)
                   : RankStatisticsFiles(paths, std::nullopt, weights, Ranking::Plain));
}

TextRanking RankWholeText(std::span<const std::u16string_view> paths, const TextPieceReader& read,
                          std::span<const double, kTableCount> weights, Ranking ranking,
                          const CModelImage* image) {
  std::vector<uint8_t> text;
  for (size_t got = 1, piece = kFirstWholePiece; got > 0;
       piece = std::min(2 * piece, kLargestTextPiece)) {
    const size_t size = text.size();
    text.resize(size + piece);
    if (!read(std::span(text).subspan(size), got)) {
      return Unread(paths, weights, image);
    }
    text.resize(size + got);
  }
  if (std::optional<TextRanking> unicode = RankIfUnicode(text, FilesRanker(paths, weights))) {
    return std::move(*unicode);
  }
  return SingleByteRanking(true,
                           RankStatisticsFiles(paths, std::span(text), weights, ranking, image));
}

}  // namespace

std::optional<TextRanking> RankIfUnicode(std::span<const uint8_t> text, const UnicodeRanker& rank) {
  const RecognizedForm form = RecognizeUnicodeForm(text);
  if (form.Form == UnicodeForm::None) {
    return std::nullopt;
  }
  return RankUnicode(text, form, rank);
}

TextRanking RankText(std::span<const std::u16string_view> paths, const TextPieceReader& read,
                     std::span<const double, kTableCount> weights, Ranking ranking,
                     const CModelImage* image) {
  if (ranking == Ranking::Robust) {
    return RankWholeText(paths, read, weights, ranking, image);
  }
  CPlainRanking plain(paths, weights, image);
  CUnicodeFormRecognizer recognizer;
  std::vector<uint8_t> sample;   // the first bytes, for a Unicode text
  std::vector<uint8_t> waiting;  // not yet scored: the text may be Unicode
  // Not zeroed: a short text then touches only the pages it fills.
  const std::unique_ptr<uint8_t[]> buffer =
      std::make_unique_for_overwrite<uint8_t[]>(kLargestTextPiece);
  for (size_t got = 1; got > 0;) {
    if (!read(std::span(buffer.get(), kLargestTextPiece), got)) {
      return Unread(paths, weights, image);
    }
    const std::span<const uint8_t> piece(buffer.get(), got);
    recognizer.Add(piece);
    const size_t keep = std::min(piece.size(), kSampleBytes - sample.size());
    sample.insert(sample.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(keep));
    if (recognizer.Marked().Form != UnicodeForm::None) {
      continue;  // a marked text is Unicode, whatever follows
    }
    // A text that looks Unicode waits, up to a bound, so that it is not scored
    // in vain; beyond the bound memory matters more.
    const bool wait = recognizer.MayBeUnicode() && waiting.size() + got <= kMostWaiting;
    if (wait || !waiting.empty()) {
      waiting.insert(waiting.end(), piece.begin(), piece.end());
    }
    if (!wait) {
      plain.Add(waiting.empty() ? piece : std::span<const uint8_t>(waiting));
      waiting.clear();
    }
  }
  const RecognizedForm form = recognizer.Finish();
  if (form.Form != UnicodeForm::None) {
    return RankUnicode(sample, form, FilesRanker(paths, weights));
  }
  plain.Add(waiting);
  return SingleByteRanking(true, plain.Finish());
}
