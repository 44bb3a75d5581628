// Which statistics files the detect, batch and list commands use, with the
// messages of a search that fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"
#include "stats/stat_discovery.h"

/// The shared folder: "kesto" in the machine-wide application-data folder
/// `appDataFolder`.
std::u16string SharedStatisticsFolder(std::u16string_view appDataFolder);

/// The statistics files FindModelFiles (stats/stat_discovery.h) finds for
/// `folders` (/models), `sharedFolder` as the fallback. For each folder of
/// `folders` that gives none it prints "Folder \"%s\" not found.\n" or "No
/// statistics data files found in \"%s\".\n", in order, and returns nothing.
/// When the search finds no file at all it prints "No statistics data files
/// found.\n" and returns the empty list.
std::optional<ModelSearch> FindModelPaths(std::span<const std::u16string> folders,
                                          std::u16string_view sharedFolder);
