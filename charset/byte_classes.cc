/*
 * Finds the generated 256-character class string for a charset id and reads a byte's class from
 * it: ' ' is white space, '.' is no character, and anything else is a character.
 */
#include "charset/byte_classes.h"

namespace {

struct CharsetByteClasses {
  int32_t Id;
  const char* Classes;
};

constexpr CharsetByteClasses kByteClasses[] = {
#include "charset/byte_classes.inc"
};

}  // namespace

CByteClasses::CByteClasses(int32_t charsetId) : Classes(nullptr) {
  for (const CharsetByteClasses& charset : kByteClasses) {
    // There is no break, so if the table held one id twice, the last entry would win.
    if (charset.Id == charsetId) {
      Classes = charset.Classes;
    }
  }
}

ByteClass CByteClasses::Of(uint8_t byte) const {
  if (Classes == nullptr) {
    return ByteClass::Character;
  }
  switch (Classes[byte]) {
    case ' ':
      return ByteClass::Space;
    case '.':
      return ByteClass::None;
    default:
      return ByteClass::Character;
  }
}
