// What each byte is in each charset of the registry: a character, white space
// (the space and the no-break space), or no character at all (a byte the
// charset leaves undefined, or a control character, which no text holds).
// The table is generated from the converters the shipped statistics files
// were trained with (tools/models/make_byte_classes.py).
#pragma once

#include <cstdint>

enum class ByteClass : uint8_t { Character, Space, None };

/// The classes of the 256 bytes in charset `charsetId`, by byte. For an id
/// without a table every byte is a character.
class CByteClasses {
 public:
  explicit CByteClasses(int32_t charsetId);

  ByteClass Of(uint8_t byte) const;

 private:
  const char* Classes;  // 256 of ' ', '.', 'x'; null: all characters
};
