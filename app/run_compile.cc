/*
 * Scans a folder for statistics files, compiles them into one image inside that folder, and turns
 * each compile outcome into a message and an exit status. Only the Written outcome returns 0;
 * every other outcome breaks out of the switch to -1.
 */
#include "app/run_compile.h"

#include <string>
#include <vector>

#include "app/print.h"
#include "platform/path.h"
#include "stats/model_image.h"
#include "stats/model_image_writer.h"
#include "stats/stat_discovery.h"

int RunCompile(std::u16string_view folder) {
  const StatisticsFolder found = ScanStatisticsFolder(folder);
  // With nothing found, the folder's existence decides which message prints: a missing folder or
  // an empty one.
  if (found.Paths.GetCount() == 0) {
    Print(platform::PathExists(folder) ? u"No statistics data files found in \"%s\".\n"
                                       : u"Folder \"%s\" not found.\n",
          {folder});
    return -1;
  }
  const std::u16string image = platform::PathAppend(folder, kModelImageName);
  const ImageCompileResult result = CompileModelImage(folder, found);
  switch (result.Outcome) {
    case ImageCompile::Written:
      Print(u"Compiled %d dat files into \"%s\".\n",
            {static_cast<int32_t>(found.Paths.GetCount()), image});
      return 0;
    case ImageCompile::NotLoaded:
      // FailedFile is an index into found.Paths, so the message names the file that could not be
      // loaded.
      Print(u"Error loading statistics file %s.\n",
            {found.Paths.At(static_cast<uint32_t>(result.FailedFile))});
      break;
    case ImageCompile::TooManyFiles:
      Print(u"Too many statistics files in \"%s\" for an image.\n", {folder});
      break;
    case ImageCompile::NotWritten:
      Print(u"Error writing image \"%s\"; any previous image is unchanged.\n", {image});
      break;
  }
  return -1;
}
