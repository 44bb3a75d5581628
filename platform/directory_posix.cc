/*
 * Lists a directory's entries, statting each without following links, sorts them by native name
 * bytes, then converts names to program strings.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/native_string.h"

namespace platform {
namespace {

// Keeps the native byte name, so sorting compares raw bytes before any conversion.
struct NativeEntry {
  std::string Name;
  bool IsDirectory;
  bool IsLink;
  uint64_t Size;
  int64_t ModificationTime;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool ListDirectory(std::u16string_view directory, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  const std::string native = directory.empty() ? std::string(".") : ToNativeString(directory);
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(native.c_str()));
  if (!dir) {
    return false;
  }
  std::vector<NativeEntry> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat info {};
    // Stats relative to the open directory without following links, so a link describes itself and
    // never counts as a directory.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // vanished while listing
    }
    // Time in nanoseconds: 2 s and 5 ns give 2000000005.
    found.push_back(
        {name, S_ISDIR(info.st_mode), S_ISLNK(info.st_mode), static_cast<uint64_t>(info.st_size),
         static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
  }
  // std::string compares bytes as unsigned chars, giving the same order on every file system.
  std::sort(found.begin(), found.end(),
            [](const NativeEntry& a, const NativeEntry& b) { return a.Name < b.Name; });
  entries.reserve(found.size());
  for (const NativeEntry& entry : found) {
    entries.push_back({FromNativeString(entry.Name), entry.IsDirectory, entry.IsLink, entry.Size,
                       entry.ModificationTime});
  }
  return true;
}

}  // namespace platform
