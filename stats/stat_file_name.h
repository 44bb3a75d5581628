// The name of the statistics file a collect writes: "<charset name>.<language>.dat",
// in the current directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "stats/language_tag.h"

/// The tag's bytes as a file name shows them: at most four, up to a NUL.
std::span<const uint8_t> ShownTagBytes(const LanguageTag& tag);

/// Whether the tag can be part of a file name in the current directory: no
/// "/" among its shown bytes, so that the name never becomes a path.
bool TagFitsFileName(const LanguageTag& tag);

/// "<charset name>.<language>.dat", the language as its shown bytes, each the
/// character of its value.
std::u16string StatisticsFileName(std::u16string_view charsetName, const LanguageTag& language);
