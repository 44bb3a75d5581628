// Which statistics files the detect, batch and list commands use.
#pragma once

#include <span>
#include <string>

#include "stats/stat_discovery.h"

/// The shared folder: "kesto" in the machine-wide application-data folder.
std::u16string SharedStatisticsFolder();

/// With no `folders`: the statistics files of the current directory or, when
/// it has none, of the shared folder (possibly none at all). With `folders`
/// (/models): the statistics files of each folder, folder by folder in the
/// order given, and nothing else. A given folder that does not exist gets
/// "Folder \"%s\" not found.\n", one that holds no statistics file "No
/// statistics data files found in \"%s\".\n"; after such a message the result
/// is false and `paths` stays empty. The caller owns the strings of `paths`.
bool FindModelFiles(std::span<const std::u16string> folders, CPathList& paths);

/// Deletes every string of `paths` (not the list).
void FreePaths(CPathList& paths);
