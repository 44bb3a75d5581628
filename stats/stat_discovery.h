// Finding statistics files: those of one directory, and the search rule of
// the commands that rank texts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"

/// The paths of the statistics files in `directory`: regular files whose name
/// ends in ".dat" (ASCII letters in any case) and whose first four bytes are
/// "STAT", in byte order of their names. Directories, symbolic links, FIFOs,
/// devices and unreadable files are skipped, and so is every path longer than
/// the program's path limit. A directory that cannot be listed gives an empty
/// list.
CPathList FindStatisticsFiles(std::u16string_view directory);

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
};

/// With no `folders`: the statistics files of the current directory or, when
/// it has none, of `sharedFolder` (possibly none at all). With `folders`: the
/// statistics files of each folder, folder by folder in the order given, and
/// nothing else; every folder that gives none is a failure, in order, and any
/// failure leaves the paths empty.
ModelSearch FindModelFiles(std::span<const std::u16string> folders,
                           std::u16string_view sharedFolder);
