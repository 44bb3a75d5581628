// The list command: what /charset takes and what /detect would use.
#pragma once

#include <span>
#include <string>

/// Prints the charset registry, one charset a line: "<id>\t<primary
/// name>\t<description>\t<aliases, comma separated>" after the header line
/// "Charsets: id, name, description, aliases"; then the names /charset
/// refuses; then the statistics files that /detect would use with these
/// `modelFolders` and `sharedFolder` (see FindModelFiles), one a line: "<escaped path>\t<charset
/// name>\t<language>\t<entry count>" after "Statistics files: path, charset,
/// language, entries", or "Error loading statistics file %s.\n" for one that
/// does not load, or "No statistics data files found.\n". Returns 0, or -1
/// when a folder of `modelFolders` holds no statistics file.
int RunList(std::span<const std::u16string> modelFolders, std::u16string_view sharedFolder);
