/*
 * Exposes the tables generated into charset_maps.inc: a linear search of the charset maps by id
 * that returns null when no map matches, and views of the joining, mark and format tables.
 */
#include "charset/charset_maps.h"

#include <iterator>

#include "charset/charset_registry.h"

namespace {

#include "charset/charset_maps.inc"

// The number of maps must equal the number of single-byte registry ids.
static_assert(std::size(kCharsetMaps) == kSingleByteCharsetCount);

}  // namespace

const CharsetMap* FindCharsetMap(int32_t id) {
  for (const CharsetMap& map : kCharsetMaps) {
    if (map.Id == id) {
      return &map;
    }
  }
  return nullptr;
}

std::span<const JoiningEntry> ArabicJoiningTypes() {
  return kJoining;
}

std::span<const CodeRange> NonSpacingMarks() {
  return kNonSpacingMarks;
}

std::span<const CodeRange> FormatCharacters() {
  return kFormatCharacters;
}
