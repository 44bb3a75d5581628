#include "stats/file_scoring.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

namespace {

// More threads than this only wait for the disk.
constexpr unsigned kMaxThreads = 4;

FileScore ScoreFile(std::u16string_view path, const CPreparedText* text,
                    std::span<const double, kTableCount> weights) {
  FileScore score;
  StatisticsFileContent content;
  score.Read = ReadStatisticsFile(path, content);
  if (score.Read == StatFileRead::Loaded) {
    score.Language = content.Language;
    score.CharsetId = content.CharsetId;
    if (text != nullptr) {
      score.Score = text->Score(content.Tables, weights);
    }
  }
  return score;
}

}  // namespace

std::vector<FileScore> ScoreStatisticsFiles(std::span<const std::u16string_view> paths,
                                            const CPreparedText* text,
                                            std::span<const double, kTableCount> weights) {
  std::vector<FileScore> scores(paths.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t j = next++; j < paths.size(); j = next++) {
      // A file too large for the memory left is one file that cannot be
      // used, never the end of the run; its entries are freed at once.
      try {
        scores[j] = ScoreFile(paths[j], text, weights);
      } catch (const std::bad_alloc&) {
        scores[j] = {StatFileRead::TooLarge};
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  {
    std::vector<std::jthread> helpers;
    try {
      for (unsigned t = 1; t < threads && t < paths.size(); ++t) {
        helpers.emplace_back(work);
      }
    } catch (const std::system_error&) {
      // No room for another thread: the threads there are do the work.
    }
    work();
  }  // joins the helpers
  return scores;
}
