// Finding statistics files: those of one directory, and the search rule of
// the commands that rank texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"

/// A statistics file as the directory listing saw it.
struct StatisticsFileStamp {
  std::u16string Name;  ///< without the directory
  uint64_t Size = 0;
  int64_t ModificationTime = 0;  ///< nanoseconds since 1970

  friend bool operator==(const StatisticsFileStamp&, const StatisticsFileStamp&) = default;
};

/// The statistics files of one directory, and beside each path its stamp.
struct StatisticsFolder {
  CPathList Paths;
  std::vector<StatisticsFileStamp> Stamps;
};

/// The paths of the statistics files in `directory`: regular files whose name
/// ends in ".dat" (ASCII letters in any case) and whose first four bytes are
/// "STAT", in byte order of their names. Directories, symbolic links, FIFOs,
/// devices and unreadable files are skipped, and so is every path longer than
/// the program's path limit. A directory that cannot be listed gives an empty
/// list.
CPathList FindStatisticsFiles(std::u16string_view directory);

/// FindStatisticsFiles, with the stamp of each file.
StatisticsFolder ScanStatisticsFolder(std::u16string_view directory);

/// Why a folder named for a search gave no statistics files.
enum class FolderFault {
  NotFound,  ///< the folder does not exist
  Empty,     ///< it exists but holds no statistics file
};

/// One folder of a search that gave nothing.
struct FolderFailure {
  std::u16string Folder;
  FolderFault Fault = FolderFault::NotFound;
};

/// The outcome of FindModelFiles: the paths found,
/// or, when any named folder gave nothing, no paths and each such folder.
struct ModelSearch {
  CPathList Paths;
  std::vector<FolderFailure> Failures;
  /// When every path lies in one folder: that folder and the stamps of its
  /// files, beside the paths (for its model image, model_image.h).
  std::u16string Folder;
  std::vector<StatisticsFileStamp> Stamps;
};

/// With no `folders`: the statistics files of the current directory or, when
/// it has none, of `sharedFolder` (possibly none at all). With `folders`: the
/// statistics files of each folder, folder by folder in the order given, and
/// nothing else; every folder that gives none is a failure, in order, and any
/// failure leaves the paths empty.
ModelSearch FindModelFiles(std::span<const std::u16string> folders,
                           std::u16string_view sharedFolder);
