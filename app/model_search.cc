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

std::optional<std::vector<std::u16string>> FindModelPaths(std::span<const std::u16string> folders) {
  ModelSearch search = FindModelFiles(folders, SharedStatisticsFolder());
  for (const FolderFailure& failure : search.Failures) {
    Print(failure.Fault == FolderFault::NotFound ? u"Folder \"%s\" not found.\n"
                                                 : u"No statistics data files found in \"%s\".\n",
          {failure.Folder});
  }
  if (!search.Failures.empty()) {
    return std::nullopt;
  }
  std::vector<std::u16string> paths;
  for (uint32_t j = 0; j < search.Paths.GetCount(); ++j) {
    paths.emplace_back(search.Paths.ElementAt(j));
  }
  FreePaths(search.Paths);
  return paths;
}
