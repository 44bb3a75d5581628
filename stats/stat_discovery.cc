#include "stats/stat_discovery.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ascii_case.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "stats/stat_file.h"

namespace {

constexpr std::u16string_view kPattern = u"*.dat";
constexpr std::u16string_view kExtension = u".dat";

bool HasStatisticsMagic(std::u16string_view path) {
  LanguageTag language;
  int32_t charsetId = 0;
  return ReadStatisticsHeader(path, language, charsetId);
}

}  // namespace

StatisticsFolder ScanStatisticsFolder(std::u16string_view directory) {
  StatisticsFolder folder;
  if (platform::PathAppend(directory, kPattern).size() > platform::kMaxPathLength) {
    return folder;
  }
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(directory, entries)) {
    return folder;
  }
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.IsDirectory || entry.IsLink || !EndsWithIgnoringAsciiCase(entry.Name, kExtension)) {
      continue;
    }
    const std::u16string path = platform::PathAppend(directory, entry.Name);
    if (path.size() <= platform::kMaxPathLength && HasStatisticsMagic(path)) {
      folder.Paths.Append(path);
      folder.Stamps.push_back({entry.Name, entry.Size, entry.ModificationTime});
    }
  }
  return folder;
}

CPathList FindStatisticsFiles(std::u16string_view directory) {
  return std::move(ScanStatisticsFolder(directory).Paths);
}

ModelSearch FindModelFiles(std::span<const std::u16string> folders,
                           std::u16string_view sharedFolder) {
  ModelSearch search;
  if (folders.empty()) {
    search.Folder = u".";
    StatisticsFolder found = ScanStatisticsFolder(search.Folder);
    if (found.Paths.GetCount() == 0) {
      search.Folder = sharedFolder;
      found = ScanStatisticsFolder(search.Folder);
    }
    search.Paths = std::move(found.Paths);
    search.Stamps = std::move(found.Stamps);
    return search;
  }
  for (const std::u16string& folder : folders) {
    StatisticsFolder found = ScanStatisticsFolder(folder);
    if (found.Paths.GetCount() > 0) {
      search.Paths.Take(found.Paths);
      if (folders.size() == 1) {
        search.Folder = folder;
        search.Stamps = std::move(found.Stamps);
      }
    } else {
      search.Failures.push_back(
          {folder, platform::PathExists(folder) ? FolderFault::Empty : FolderFault::NotFound});
    }
  }
  if (!search.Failures.empty()) {
    search = ModelSearch{CPathList(), std::move(search.Failures), {}, {}};
  }
  return search;
}
