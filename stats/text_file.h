// Reading a whole text (a sample or a text to identify) into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

/// The largest text the engine takes: sizes and counts are 32-bit.
inline constexpr uint64_t kMaxTextSize = UINT32_MAX;

struct TextBuffer {
  std::unique_ptr<uint8_t[]> Bytes;
  size_t Size = 0;

  std::span<const uint8_t> View() const { return {Bytes.get(), Size}; }
};

/// Reads the regular file at `path` whole, in one buffer. A file that shrinks
/// while it is read gives the bytes actually read. Returns false when the file
/// cannot be opened as a regular file, when a read fails, and when it is larger
/// than kMaxTextSize (a text is taken whole or not at all).
bool ReadTextFile(std::u16string_view path, TextBuffer& text);

/// Gives the next piece of a text: fills `buffer` from its start and sets
/// `got` (0 once the text has ended). False when the text cannot be read
/// whole; the reader is not called again then.
using TextPieceReader = std::function<bool(std::span<uint8_t> buffer, size_t& got)>;

/// A reader of the file at `path` with ReadTextFile's rules: it fails when the
/// file cannot be opened as a regular file, when it is larger than
/// kMaxTextSize and when a read fails; it gives at most the size the file had
/// when it was opened.
TextPieceReader TextFileReader(std::u16string_view path);
