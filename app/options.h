// The command-line options and the loop that reads them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charset/charset_registry.h"
#include "stats/language_tag.h"

enum class RunMode { None, Collect, Detect, Batch, Version, List, Compile };

/// The option values of one run, with their defaults.
struct Options {
  /// /threshold: the share of the sample's size a sequence's count must reach,
  /// as a fraction (the option's value is a percentage).
  double ThresholdFraction = 0.00003;
  /// /language: the tag written into a collected statistics file.
  LanguageTag Language = kDefaultLanguageTag;
  /// /charset: the charset id written into a collected statistics file.
  int32_t CharsetId = kDefaultCharsetId;
  /// /collect or /detect: the text to read, taken whole however long.
  std::u16string InputPath;
  /// /ignore: the file whose bytes replace the default ignore set.
  std::u16string IgnorePath;
  /// The last of the commands (/collect, /detect, /batch, /batch0, /version,
  /// --version, /list, /compile) decides.
  RunMode Mode = RunMode::None;
  /// /weights: the weights of the three tables in the score, for /detect.
  std::optional<std::array<double, 3>> Weights;
  /// /robust (takes no value): /detect ranks by the robust ranking.
  bool Robust = false;
  /// /top: the value as given; checked by the run driver (see ParseLineCount).
  std::optional<std::u16string> TopValue;
  /// /batch or /batch0: the file listing the texts ("-": standard input).
  std::u16string BatchListPath;
  /// What separates the paths of the list: a line break (/batch) or NUL (/batch0).
  char16_t BatchSeparator = u'\n';
  /// /models, repeatable: folders whose statistics files replace the default search.
  std::vector<std::u16string> ModelFolders;
  /// /compile: the folder whose statistics files are compiled into its model image.
  std::u16string CompileFolder;
};

/// Reads `arguments` (the program's name excluded) into `options`. Options are
/// matched whole, ASCII case ignored; the argument after an option that takes
/// a value is its value whatever it looks like; unknown arguments and an
/// option without its value are skipped. /robust, /version, --version and /list take no
/// value. Returns false at once when
/// /charset names a UTF character set or "auto".
bool ParseOptions(std::span<const std::u16string> arguments, Options& options);

/// Sets the language tag from an option value: the low 8 bits of its first
/// four UTF-16 code units, a-z upper-cased. Bytes beyond the value's length
/// keep what they held; no terminator is written.
void SetLanguageTag(std::u16string_view value, LanguageTag& tag);

/// The three weights an option value gives: numbers separated by runs of
/// commas, starting from 1, 50 and 100.
std::array<double, 3> ParseWeights(std::u16string_view value);

/// A count of report lines from a /top value: decimal digits only, at least 1;
/// counts beyond UINT32_MAX become UINT32_MAX. Nothing for any other value.
std::optional<uint32_t> ParseLineCount(std::u16string_view value);
