#include "stats/stat_discovery.h"

#include <algorithm>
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

CPathList FindStatisticsFiles(std::u16string_view directory) {
  CPathList paths;
  if (platform::PathAppend(directory, kPattern).size() > platform::kMaxPathLength) {
    return paths;
  }
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(directory, entries)) {
    return paths;
  }
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.IsDirectory || entry.IsLink || !EndsWithIgnoringAsciiCase(entry.Name, kExtension)) {
      continue;
    }
    const std::u16string path = platform::PathAppend(directory, entry.Name);
    if (path.size() <= platform::kMaxPathLength && HasStatisticsMagic(path)) {
      paths.Append(path);
    }
  }
  return paths;
}

ModelSearch FindModelFiles(std::span<const std::u16string> folders,
                           std::u16string_view sharedFolder) {
  ModelSearch search;
  if (folders.empty()) {
    search.Paths = FindStatisticsFiles(u".");
    if (search.Paths.GetCount() == 0) {
      search.Paths = FindStatisticsFiles(sharedFolder);
    }
    return search;
  }
  for (const std::u16string& folder : folders) {
    CPathList found = FindStatisticsFiles(folder);
    if (found.GetCount() > 0) {
      search.Paths.Take(found);
    } else {
      search.Failures.push_back(
          {folder, platform::PathExists(folder) ? FolderFault::Empty : FolderFault::NotFound});
    }
  }
  if (!search.Failures.empty()) {
    search.Paths = CPathList();
  }
  return search;
}
