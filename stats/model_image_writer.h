// Compiling a folder's statistics files into its model image (model_image.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "stats/model_set.h"
#include "stats/stat_discovery.h"

/// The bytes of the image of `models`, read from the files of `stamps` (in
/// the same order). Requires every file of `models` loaded, and at most
/// kMostImageFiles of them.
std::vector<uint8_t> EncodeModelImage(const CModelSet& models,
                                      std::span<const StatisticsFileStamp> stamps);

enum class ImageCompile {
  Written,
  NotLoaded,     ///< a statistics file could not be read whole: no image
  TooManyFiles,  ///< more than kMostImageFiles statistics files: no image
  NotWritten,    ///< the image could not be written; a previous one is left as it was
};

struct ImageCompileResult {
  ImageCompile Outcome = ImageCompile::Written;
  size_t FailedFile = 0;  ///< the file that did not load, for NotLoaded
};

/// Reads the statistics files of `folder` (found as `found`) and writes the
/// folder's image, replacing a previous one only once the new one is complete.
ImageCompileResult CompileModelImage(std::u16string_view folder, const StatisticsFolder& found);
