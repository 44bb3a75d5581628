/*
 * Finds the statistics files for a run and turns a failed search into printed messages, with the
 * shared folder under the application-data folder.
 */
#include "app/model_search.h"

#include "app/print.h"
#include "platform/path.h"
#include "stats/stat_discovery.h"

namespace {

constexpr std::u16string_view kSharedFolderName = u"kesto";

}  // namespace

std::u16string SharedStatisticsFolder(std::u16string_view appDataFolder) {
  return platform::PathAppend(appDataFolder, kSharedFolderName);
}

std::optional<ModelSearch> FindModelPaths(std::span<const std::u16string> folders,
                                          std::u16string_view sharedFolder) {
  ModelSearch search = FindModelFiles(folders, sharedFolder);
  // Every failing folder is reported before the search gives up, so one run names all of them.
  for (const FolderFailure& failure : search.Failures) {
    Print(failure.Fault == FolderFault::NotFound ? u"Folder \"%s\" not found.\n"
                                                 : u"No statistics data files found in \"%s\".\n",
          {failure.Folder});
  }
  if (!search.Failures.empty()) {
    return std::nullopt;
  }
  // An empty search is not a failure here: the message is printed but the search is still
  // returned, and RunBatch checks the count itself.
  if (search.Paths.GetCount() == 0) {
    Print(u"No statistics data files found.\n");
  }
  return search;
}
