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
