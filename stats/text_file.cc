/*
 * Reads a text file in one of two ways: whole into a single buffer, or through a closure that
 * gives it out in pieces. Both ways refuse a file larger than kMaxTextSize.
 */
#include "stats/text_file.h"

#include <algorithm>

#include "platform/file.h"

bool ReadTextFile(std::u16string_view path, TextBuffer& text) {
  platform::CInputFile file;
  if (!file.Open(path)) {
    return false;
  }
  const uint64_t size = file.Size();
  if (size > kMaxTextSize) {
    return false;
  }
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
  size_t bytesRead = 0;
  if (!file.Read(bytes.get(), static_cast<size_t>(size), bytesRead)) {
    return false;
  }
  text.Bytes = std::move(bytes);
  text.Size = bytesRead;
  return true;
}

TextPieceReader TextFileReader(std::u16string_view path) {
  auto file = std::make_shared<platform::CInputFile>();
  uint64_t left = 0;
  // left is assigned only when Open succeeds. opened covers both a failed open and an oversized
  // file, and either way the closure returns false on every call.
  const bool opened = file->Open(path) && (left = file->Size()) <= kMaxTextSize;
  return [opened, file, left](std::span<uint8_t> buffer, size_t& got) mutable {
    got = 0;
    if (!opened) {
      return false;
    }
    const auto size = static_cast<size_t>(std::min<uint64_t>(buffer.size(), left));
    if (!file->Read(buffer.data(), size, got)) {
      return false;
    }
    // After a short read left is 0, so every later call asks Read for zero bytes.
    left = got < size ? 0 : left - got;  // a file that shrank has ended
    return true;
  };
}
