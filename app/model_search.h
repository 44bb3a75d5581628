// Which statistics files the detect, batch and list commands use, with the
// messages of a search that fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/path_list.h"

/// The shared folder: "kesto" in the machine-wide application-data folder.
std::u16string SharedStatisticsFolder();

/// The statistics files FindModelFiles (stats/stat_discovery.h) finds for
/// `folders` (/models), the shared folder as the fallback. For each folder of
/// `folders` that gives none it prints "Folder \"%s\" not found.\n" or "No
/// statistics data files found in \"%s\".\n", in order, and returns nothing.
std::optional<CPathList> FindModelPaths(std::span<const std::u16string> folders);
