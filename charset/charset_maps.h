// How each registry charset writes Unicode text, as the training text of the
// shipped statistics files was written (tools/models/modelset.py).
//
// The tables are generated into charset_maps.inc by
// tools/models/make_charset_maps.py from the converters data/models.tsv names;
// charset_encoder.h applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// What a character becomes without looking at its neighbours: `Length` bytes,
/// or, when `Rewrite` is not 0, that other character (which is then written in
/// its place, shaped by its neighbours).
struct CharsetMapEntry {
  char32_t Code;
  char32_t Rewrite;
  uint8_t Length;
  uint8_t Bytes[4];
};

/// The bytes of an Arabic letter (`Second` 0) or lam-alef ligature in each
/// presentation form the charset has, -1 for a missing one.
struct ShapeEntry {
  enum Form { Isolated, Final, Initial, Medial };
  char32_t First;
  char32_t Second;
  int16_t Forms[4];
};

struct CharsetMap {
  int32_t Id;
  const CharsetMapEntry* Entries;  ///< ascending by Code
  size_t EntryCount;
  const ShapeEntry* Shapes;  ///< ascending by (First, Second); none for most charsets
  size_t ShapeCount;
  uint8_t Mark;  ///< written for a character still unencodable: DEL, or 0 for a gap
  uint8_t Space;
  uint8_t Newline;
};

struct JoiningEntry {
  char32_t Code;
  char Type;  ///< 'D' joins on both sides, 'R' on the side before only
};

struct CodeRange {
  char32_t First;
  char32_t Last;
};

/// The map of registry charset `id`, or null for an id without one.
const CharsetMap* FindCharsetMap(int32_t id);

/// Joining types of the Arabic letters (ascending by Code); others join nothing.
std::span<const JoiningEntry> ArabicJoiningTypes();

/// Non-spacing marks (general category Mn), ascending and disjoint.
std::span<const CodeRange> NonSpacingMarks();

/// Format characters (general category Cf), ascending and disjoint.
std::span<const CodeRange> FormatCharacters();
