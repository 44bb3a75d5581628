// The text a detect run reads: a file, or standard input for the path "-".
#pragma once

#include <string_view>

#include "stats/text_file.h"

/// The input path that stands for standard input; a file named "-" is "./-".
inline constexpr std::u16string_view kStandardInputPath = u"-";

/// Whether there is a text at `path`: standard input always counts.
bool InputExists(std::u16string_view path);

/// A reader of the text at `path` piece by piece: standard input to its end
/// for "-" (failing beyond kMaxTextSize bytes), otherwise the file (see
/// TextFileReader).
TextPieceReader InputTextReader(std::u16string_view path);

/// Reads the text at `path` whole: standard input to its end for "-" (at most
/// kMaxTextSize bytes), otherwise the file (see ReadTextFile). False when it
/// cannot be read whole.
bool ReadInputText(std::u16string_view path, TextBuffer& text);
