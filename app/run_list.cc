/*
 * Prints the charset registry, each primary name with the aliases that actually select its id. It
 * then prints the names /charset refuses, and one line for each statistics file that a detect run
 * with the same folders would find, loaded through CModelSet.
 */
#include "app/run_list.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/escape.h"
#include "app/model_search.h"
#include "app/print.h"
#include "charset/charset_registry.h"
#include "stats/model_set.h"

namespace {

// The names /charset recognises only to refuse them (charset_registry.h).
constexpr std::u16string_view kRefusedNames =
    u"utf-8, utf 8, utf8, utf-16, utf 16, utf16, utf-16be, utf 16be, utf16be, utf-32, utf 32, "
    u"utf32, utf-32be, utf 32be, utf32be, auto";

void PrintCharsets() {
  Print(u"Charsets: id, name, description, aliases\n");
  // CharsetTable ends at an entry whose name is empty. Each primary entry is followed by its alias
  // entries, up to the next primary or the end.
  for (size_t i = 0; CharsetTable[i].Name[0] != u'\0'; ++i) {
    const CharsetEntry& primary = CharsetTable[i];
    std::u16string aliases;
    // This loop advances i over the aliases, so the outer ++i lands on the next primary entry.
    for (; CharsetTable[i + 1].Name[0] != u'\0' && !CharsetTable[i + 1].Primary; ++i) {
      const std::u16string_view alias = CharsetTable[i + 1].Name;
      // A name stored under two ids selects only the first: not an alias here.
      if (GetCharsetId(alias) == primary.Id) {
        // Aliases are joined with ", " and have no leading separator.
        aliases += (aliases.empty() ? u"" : u", ") + std::u16string(alias);
      }
    }
    Print(u"%d\t%s\t%s\t%s\n", {primary.Id, std::u16string_view(primary.Name),
                                std::u16string_view(primary.Description), aliases});
  }
  Print(u"Refused by /charset: %s\n", {kRefusedNames});
}

}  // namespace

int RunList(std::span<const std::u16string> modelFolders, std::u16string_view sharedFolder) {
  PrintCharsets();
  const std::optional<ModelSearch> paths = FindModelPaths(modelFolders, sharedFolder);
  if (!paths) {
    return -1;
  }
  if (paths->Paths.GetCount() == 0) {
    return 0;
  }
  const std::vector<std::u16string_view> views = paths->Paths.Views();
  // Files() is indexed by position, in the same order as views, which is why one j serves both.
  const CModelSet models(views);
  Print(u"Statistics files: path, charset, language, entries\n");
  for (size_t j = 0; j < views.size(); ++j) {
    const FileScore& file = models.Files()[j];
    if (file.Read != StatFileRead::Loaded) {
      Print(u"Error loading statistics file %s.\n", {views[j]});
      continue;
    }
    // %.4S prints at most the four bytes of the language tag. The entry count is clamped to
    // INT32_MAX so it fits the %d argument.
    Print(u"%s\t%s\t%.4S\t%d\n",
          {EscapeName(views[j]), GetCharsetName(file.CharsetId),
           std::span<const uint8_t>(file.Language.Bytes),
           static_cast<int32_t>(std::min<size_t>(models.EntryCount(j), INT32_MAX))});
  }
  return 0;
}
