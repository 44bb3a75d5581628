// Finding statistics files: those of one directory, and the search rule of
// the commands that rank texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"
#include "stats/model_image.h"
#include "stats/statistics_file_stamp.h"

/// The statistics files of one directory, beside each path its stamp, and
/// the directory's model image when it matches them.
struct StatisticsFolder {
  CPathList Paths;
  std::vector<StatisticsFileStamp> Stamps;
  std::optional<CModelImage> Image;
};

/// The paths of the statistics files in `directory`: regular files whose name
/// ends in ".dat" (ASCII letters in any case) and whose first four bytes are
/// "STAT", in byte order of their names. Directories, symbolic links, FIFOs,
/// devices and unreadable files are skipped, and so is every path longer than
/// the program's path limit. A directory that cannot be listed gives an empty
/// list.
CPathList FindStatisticsFiles(std::u16string_view directory);

/// FindStatisticsFiles, with the stamp of each file and the directory's
/// model image (model_image.h) when it records exactly these files. When the
/// image records exactly the files the listing offers (each by name, size
/// and modification time), it stands for their magic, which it saw when it
/// was made: each file is then only checked to be readable, not opened.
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
  /// When every path lies in one folder: its model image, if it matches them.
  std::optional<CModelImage> Image;
};

/// With no `folders`: the statistics files of the current directory or, when
/// it has none, of `sharedFolder` (possibly none at all). With `folders`: the
/// statistics files of each folder, folder by folder in the order given, and
/// nothing else; every folder that gives none is a failure, in order, and any
/// failure leaves the paths empty.
ModelSearch FindModelFiles(std::span<const std::u16string> folders,
                           std::u16string_view sharedFolder);
