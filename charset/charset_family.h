// Charset families: the bytes a charset reads like every other charset of its
// family. Such a byte says nothing about which charset of the family a text is
// written in; only the other bytes can.
//
// Most charsets of the registry agree with ASCII on 0x00-0x7F. The EBCDIC
// charsets (ids 56 to 59) agree among themselves on their letters, digits,
// common punctuation, white space and controls, at other bytes; each writes a
// few ASCII signs ([ ] ! | ^ and others) at bytes of its own.
#pragma once

#include <cstdint>

enum class CharsetFamily { Ascii, Ebcdic };

/// The family of a charset id; any id that is not EBCDIC counts as ASCII.
CharsetFamily GetCharsetFamily(int32_t charsetId);

/// Whether every charset of `family` reads `byte` as the same ASCII character.
bool IsSharedByte(CharsetFamily family, uint8_t byte);

/// Whether every charset of `family` reads `byte` as the same ASCII letter.
bool IsSharedLetter(CharsetFamily family, uint8_t byte);

/// Whether `charsetId` is an EBCDIC charset and reads `byte` as a printable
/// ASCII character (shared with the other EBCDIC charsets or not).
bool IsPrintableAsciiInEbcdic(int32_t charsetId, uint8_t byte);
