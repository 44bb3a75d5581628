// Writing Unicode text in a registry charset the way the training text of the
// shipped statistics files was written (tools/models/modelset.py
// training_bytes on tools/corpus/encode.py), so that a Unicode text can be
// scored against a model in the model's own charset.
//
// Line by line (line breaks as Python's str.splitlines sees them), word by
// word (words are separated by U+0020; runs of spaces count as one):
//   * a character the charset has is its byte; one it lacks is folded as the
//     training encoder folds it (typographic quotes, dashes, ellipsis, spaces,
//     precomposed letters as letter plus marks, Arabic presentation forms
//     chosen from the neighbouring letters, format characters left out);
//   * in a word that cannot be folded whole, each character that cannot be
//     folded on its own becomes the charset's mark (DEL, or byte 0 for the
//     Arabic charsets), and the runs between them are folded on their own;
//   * a line whose words hold more marks than half their characters is left
//     out; the others are written with one space between words and end in the
//     charset's own line break.
// The tables come from charset_maps.inc; tools/models/tests/test_charset_maps.py
// checks that this encoder and the training encoder give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset_maps.h"

class CCharsetEncoder {
 public:
  /// The encoder of `map` (see FindCharsetMap), which must outlive it.
  explicit CCharsetEncoder(const CharsetMap& map);

  /// The bytes of `text` in the charset.
  std::vector<uint8_t> Encode(std::u32string_view text) const;

 private:
  const CharsetMapEntry* Find(char32_t c) const;
  const ShapeEntry* FindShape(char32_t first, char32_t second) const;
  bool Shape(const std::u32string& word, size_t i, std::vector<uint8_t>& out, size_t& used) const;
  bool FoldWord(std::u32string& word, std::vector<uint8_t>& out) const;
  size_t WriteWord(std::u32string_view word, std::vector<uint8_t>& out) const;

  const CharsetMap& Map;
  std::vector<uint16_t> DenseIndex;  // entry index + 1 of each code below kDenseLimit, or 0
};
