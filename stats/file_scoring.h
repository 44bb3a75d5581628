// Scoring one text against many statistics files at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "stats/score.h"
#include "stats/stat_file.h"

/// The outcome for one statistics file.
struct FileScore {
  StatFileRead Read = StatFileRead::NotLoadable;
  LanguageTag Language{};  ///< from the file's header, when Read is Loaded
  int32_t CharsetId = 0;   ///< from the file's header, when Read is Loaded
  double Score = 0.0;      ///< when Read is Loaded and a scorer was given
};

/// ReadStatisticsFile, but a file whose entries need more memory than is left
/// is TooLarge (its entries freed at once), never the end of the run.
StatFileRead ReadStatisticsFileWithinMemory(std::u16string_view path,
                                            StatisticsFileContent& content);

/// How a text scores against one statistics file's content. Called from
/// several threads at once.
using FileScorer = std::function<double(const StatisticsFileContent&)>;

/// Reads each statistics file of `paths` and scores it with `scorer` (when
/// set). The files are independent, so they are spread over the machine's
/// processors; the results are in the order of `paths` and the same as one
/// after another. A file whose entries, or whose scoring, need more memory
/// than is left is reported TooLarge and the others go on.
std::vector<FileScore> ScoreStatisticsFiles(std::span<const std::u16string_view> paths,
                                            const FileScorer& scorer);
