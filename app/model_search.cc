#include "app/model_search.h"

#include "app/print.h"
#include "platform/data_folder.h"
#include "platform/path.h"
#include "stats/stat_discovery.h"

namespace {

constexpr std::u16string_view kSharedFolderName = u"kesto";

}  // namespace

std::u16string SharedStatisticsFolder() {
  return platform::PathAppend(platform::GetCommonAppDataFolder(), kSharedFolderName);
}

std::optional<CPathList> FindModelPaths(std::span<const std::u16string> folders) {
  ModelSearch search = FindModelFiles(folders, SharedStatisticsFolder());
  for (const FolderFailure& failure : search.Failures) {
    Print(failure.Fault == FolderFault::NotFound ? u"Folder \"%s\" not found.\n"
                                                 : u"No statistics data files found in \"%s\".\n",
          {failure.Folder});
  }
  if (!search.Failures.empty()) {
    return std::nullopt;
  }
  return std::move(search.Paths);
}
