/*
 * Builds a statistics file name from a charset name and a language tag. Only the tag's bytes
 * before its first NUL count toward the name.
 */
#include "stats/stat_file_name.h"

#include <algorithm>

std::span<const uint8_t> ShownTagBytes(const LanguageTag& tag) {
  // With no NUL in the tag, end is Bytes.end(), so every byte is shown.
  const auto end = std::find(tag.Bytes.begin(), tag.Bytes.end(), 0);
  return {tag.Bytes.data(), static_cast<size_t>(end - tag.Bytes.begin())};
}

bool TagFitsFileName(const LanguageTag& tag) {
  const std::span<const uint8_t> shown = ShownTagBytes(tag);
  return std::find(shown.begin(), shown.end(), '/') == shown.end();
}

std::u16string StatisticsFileName(std::u16string_view charsetName, const LanguageTag& language) {
  std::u16string name(charsetName);
  name += u'.';
  for (const uint8_t byte : ShownTagBytes(language)) {
    // Each byte widens by value, so byte 0xE9 becomes U+00E9.
    name += static_cast<char16_t>(byte);
  }
  name += u".dat";
  return name;
}
