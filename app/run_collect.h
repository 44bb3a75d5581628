// The collect command: one sample text into one statistics file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "stats/language_tag.h"

/// The most bytes of an ignore file that count.
inline constexpr size_t kMaxIgnoreBytes = 256;

/// A NUL-terminated ignore set: the bytes 0x01 to 0x20 by default, or the
/// first 256 bytes of the ignore file when it opens (its bytes replace the
/// default as a whole, up to a NUL among them).
std::array<uint8_t, kMaxIgnoreBytes + 1> LoadIgnoreSet(std::u16string_view ignorePath);

/// "<charset name>.<language>.dat", the language as at most four of its bytes
/// up to a NUL, each the character of its value.
std::u16string StatisticsFileName(std::u16string_view charsetName, const LanguageTag& language);

/// Collects the sample at `inputPath` and writes the statistics file named
/// "<charset name>.<language>.dat" in the current directory. Prints its
/// messages; returns the exit status: 0, or -1 when the language tag cannot
/// be part of a file name, the sample cannot be read, or the file cannot be
/// written (a previous file of that name then stays as it was).
int RunCollect(std::u16string_view inputPath, std::u16string_view ignorePath,
               double thresholdFraction, LanguageTag language, int32_t charsetId);
