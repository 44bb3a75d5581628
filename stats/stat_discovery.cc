#include "stats/stat_discovery.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ascii_case.h"
#include "platform/directory.h"
#include "platform/file.h"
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
  std::vector<std::u16string> paths;  // the names that may be statistics files
  std::vector<StatisticsFileStamp> stamps;
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.IsDirectory || entry.IsLink || !EndsWithIgnoringAsciiCase(entry.Name, kExtension)) {
      continue;
    }
    std::u16string path = platform::PathAppend(directory, entry.Name);
    if (path.size() <= platform::kMaxPathLength) {
      paths.push_back(std::move(path));
      stamps.push_back({entry.Name, entry.Size, entry.ModificationTime});
    }
  }
  // An image of exactly these files saw their magic when it was made:
  // opening each file to read it again would cost a tenth of a short detect.
  folder.Image = CModelImage::OpenMatching(directory, stamps);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (folder.Image ? platform::IsReadableFile(paths[i]) : HasStatisticsMagic(paths[i])) {
      folder.Paths.Append(paths[i]);
      folder.Stamps.push_back(std::move(stamps[i]));
    }
  }
  if (!folder.Image || folder.Stamps.size() != paths.size()) {
    // It may still match the files that have the magic (other names ending
    // in .dat beside them); with one of its files unreadable it matches none.
    folder.Image = CModelImage::OpenMatching(directory, folder.Stamps);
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
    StatisticsFolder found = ScanStatisticsFolder(u".");
    if (found.Paths.GetCount() == 0) {
      found = ScanStatisticsFolder(sharedFolder);
    }
    search.Paths = std::move(found.Paths);
    search.Image = std::move(found.Image);
    return search;
  }
  for (const std::u16string& folder : folders) {
    StatisticsFolder found = ScanStatisticsFolder(folder);
    if (found.Paths.GetCount() > 0) {
      search.Paths.Take(found.Paths);
      if (folders.size() == 1) {
        search.Image = std::move(found.Image);
      }
    } else {
      search.Failures.push_back(
          {folder, platform::PathExists(folder) ? FolderFault::Empty : FolderFault::NotFound});
    }
  }
  if (!search.Failures.empty()) {
    search = ModelSearch{CPathList(), std::move(search.Failures), std::nullopt};
  }
  return search;
}
