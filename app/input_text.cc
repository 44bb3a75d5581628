/*
 * Sends the path "-" to standard input and every other path to the file readers of
 * stats/text_file.h, in whole and piecewise forms.
 */
#include "app/input_text.h"

#include "platform/path.h"
#include "platform/standard_input.h"

bool InputExists(std::u16string_view path) {
  return path == kStandardInputPath || platform::PathExists(path);
}

bool ReadInputText(std::u16string_view path, TextBuffer& text) {
  if (path == kStandardInputPath) {
    return platform::ReadStandardInput(kMaxTextSize, text.Bytes, text.Size);
  }
  return ReadTextFile(path, text);
}

TextPieceReader InputTextReader(std::u16string_view path) {
  if (path != kStandardInputPath) {
    return TextFileReader(path);
  }
  // The total lives in the lambda across calls. The call whose piece carries it past kMaxTextSize
  // returns false even though that read itself succeeded.
  return [total = uint64_t{0}](std::span<uint8_t> buffer, size_t& got) mutable {
    if (!platform::ReadStandardInputPiece(buffer.data(), buffer.size(), got)) {
      return false;
    }
    total += got;
    return total <= kMaxTextSize;
  };
}
