// The compile command: a folder's statistics files into its model image
// (stats/model_image.h), which /detect then uses while it matches them.
#pragma once

#include <string_view>

/// Compiles the statistics files of `folder` into the folder's image and
/// prints "Compiled %d dat files into \"%s\".\n". A folder without
/// statistics files prints "Folder \"%s\" not found.\n" or "No statistics
/// data files found in \"%s\".\n"; a file that cannot be read whole prints
/// "Error loading statistics file %s.\n"; more files than an image holds,
/// "Too many statistics files in \"%s\" for an image.\n"; an image that
/// cannot be written, "Error writing image \"%s\"; any previous image is
/// unchanged.\n". These return -1 with no new image; success returns 0.
int RunCompile(std::u16string_view folder);
