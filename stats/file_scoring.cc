/*
 * Scores files with a small pool of threads: the caller and up to three helper threads. Each takes
 * the next unclaimed path index from a shared atomic counter and writes only that index's slot, so
 * the results follow the order of paths whatever the timing. The helpers are joined when their
 * block ends, before the scores are returned.
 */
#include "stats/file_scoring.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// More threads than this only wait for the disk.
constexpr unsigned kMaxThreads = 4;

}  // namespace

std::vector<FileScore> ScoreStatisticsFiles(std::span<const std::u16string_view> paths,
                                            const CPreparedText* text,
                                            std::span<const double, kTableCount> weights) {
  // The single-text form wraps the pointer in a function that returns the same text for every
  // charset.
  return ScoreStatisticsFilesPerCharset(
      paths, [text](int32_t) { return text; }, weights);
}

std::vector<FileScore> ScoreStatisticsFilesPerCharset(
    std::span<const std::u16string_view> paths, const TextForCharset& text,
    std::span<const double, kTableCount> weights) {
  std::vector<FileScore> scores(paths.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment hands out each index once; a worker stops at the first index past the
    // end.
    for (size_t j = next++; j < paths.size(); j = next++) {
      StatisticsFileContent content;
      scores[j].Read = ReadStatisticsFile(paths[j], content);
      if (scores[j].Read == StatFileRead::Loaded) {
        scores[j].Language = content.Language;
        scores[j].CharsetId = content.CharsetId;
        // With no text for the charset, Score stays 0, while Read, Language and CharsetId are
        // still filled in.
        if (const CPreparedText* prepared = text(content.CharsetId)) {
          scores[j].Score = prepared->Score(content.Tables, weights);
        }
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  {
    std::vector<std::jthread> helpers;
    // No more helpers are started than there are paths beyond the one the calling thread takes
    // itself.
    for (unsigned t = 1; t < threads && t < paths.size(); ++t) {
      helpers.emplace_back(work);
    }
    work();
  }  // joins the helpers
  return scores;
}
