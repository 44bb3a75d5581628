#include "stats/file_scoring.h"

#include <new>

#include "stats/parallel.h"

StatFileRead ReadStatisticsFileWithinMemory(std::u16string_view path,
                                            StatisticsFileContent& content) {
  try {
    return ReadStatisticsFile(path, content);
  } catch (const std::bad_alloc&) {
    content = {};
    return StatFileRead::TooLarge;
  }
}

std::vector<FileScore> ScoreStatisticsFiles(std::span<const std::u16string_view> paths,
                                            const FileScorer& scorer) {
  std::vector<FileScore> scores(paths.size());
  ForEachInParallel(paths.size(), [&](size_t j) {
    // A file too large for the memory left is one file that cannot be used,
    // never the end of the run; its entries are freed at once.
    try {
      StatisticsFileContent content;
      scores[j].Read = ReadStatisticsFile(paths[j], content);
      if (scores[j].Read == StatFileRead::Loaded) {
        scores[j].Language = content.Language;
        scores[j].CharsetId = content.CharsetId;
        if (scorer) {
          scores[j].Score = scorer(content);
        }
      }
    } catch (const std::bad_alloc&) {
      scores[j] = {StatFileRead::TooLarge};
    }
  });
  return scores;
}
