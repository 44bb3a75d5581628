#include "app/model_search.h"

#include "app/print.h"
#include "platform/data_folder.h"
#include "platform/path.h"

namespace {

constexpr std::u16string_view kSharedFolderName = u"kesto";

}  // namespace

std::u16string SharedStatisticsFolder() {
  return platform::PathAppend(platform::GetCommonAppDataFolder(), kSharedFolderName);
}

void FreePaths(CPathList& paths) {
  for (uint32_t j = 0; j < paths.GetCount(); ++j) {
    delete[] paths.ElementAt(j);
  }
}

bool FindModelFiles(std::span<const std::u16string> folders, CPathList& paths) {
  if (folders.empty()) {
    paths = FindStatisticsFiles(u".");
    if (paths.GetCount() == 0) {
      CPathList shared = FindStatisticsFiles(SharedStatisticsFolder());
      paths = shared;
    }
    return true;
  }
  bool complete = true;
  for (const std::u16string& folder : folders) {
    CPathList found = FindStatisticsFiles(folder);
    if (found.GetCount() > 0) {
      for (uint32_t j = 0; j < found.GetCount(); ++j) {
        paths.Append(found.ElementAt(j));
      }
    } else if (!platform::PathExists(folder)) {
      Print(u"Folder \"%s\" not found.\n", {folder});
      complete = false;
    } else {
      Print(u"No statistics data files found in \"%s\".\n", {folder});
      complete = false;
    }
  }
  if (!complete) {
    FreePaths(paths);
    paths = CPathList();
  }
  return complete;
}
