#include "charset/charset_family.h"

#include <array>
#include <cstddef>

namespace {

constexpr int32_t kFirstEbcdicId = 56;  // EBCDIC-37
constexpr int32_t kLastEbcdicId = 59;   // EBCDIC-1026

// Bit b set: byte b decodes to the same ASCII character in cp037, cp500,
// cp875 and cp1026 (114 bytes). Made with Python's codecs:
//   [b for b in range(256) if len({bytes([b]).decode(c) for c in
//    ("cp037", "cp500", "cp875", "cp1026")}) == 1 and bytes([b]).decode("cp037") < "\x80"]
constexpr std::array<uint64_t, 4> kEbcdicShared = {0xB084E0E0F34FF8AFULL, 0x6400F80370017801ULL,
                                                   0x000003FC03FE03FEULL, 0x03FF03FC03FE03FEULL};
// Per EBCDIC charset, bit b set: byte b decodes to a printable ASCII
// character (94 bytes each), shared with the other EBCDIC charsets or not:
//   [b for b in range(256) if "\x20" < bytes([b]).decode(c) < "\x7f"]
constexpr std::array<std::array<uint64_t, 4>, kLastEbcdicId - kFirstEbcdicId + 1> kEbcdicAscii = {{
    {0x0000000000000000ULL, 0xFE00F8037C01F800ULL, 0x0C0103FE03FE03FEULL, 0x03FF03FD03FF03FFULL},
    {0x0000000000000000ULL, 0xFE00F803FC01FC00ULL, 0x080003FE03FE03FEULL, 0x03FF03FD03FF03FFULL},
    {0x0000000000000000ULL, 0xFE00FC03FC01FC00ULL, 0x000003FE03FE03FEULL, 0x03FF03FD03FF03FFULL},
    {0x0000000000000000ULL, 0x6400F903F001F900ULL, 0x080073FC03FE33FEULL, 0x13FF13FC13FE13FEULL},
}};
// The 52 of them that are letters (a-z at 0x81-0xA9, A-Z at 0xC1-0xE9, in
// three runs each), from the same list: [... if ....isalpha()].
constexpr std::array<uint64_t, 4> kEbcdicSharedLetters = {0, 0, 0x000003FC03FE03FEULL,
                                                          0x000003FC03FE03FEULL};

bool IsBitSet(const std::array<uint64_t, 4>& bits, uint8_t byte) {
  return ((bits[byte / 64] >> (byte % 64)) & 1) != 0;
}

}  // namespace

CharsetFamily GetCharsetFamily(int32_t charsetId) {
  return charsetId >= kFirstEbcdicId && charsetId <= kLastEbcdicId ? CharsetFamily::Ebcdic
                                                                   : CharsetFamily::Ascii;
}

bool IsSharedByte(CharsetFamily family, uint8_t byte) {
  if (family == CharsetFamily::Ascii) {
    return byte < 0x80;
  }
  return IsBitSet(kEbcdicShared, byte);
}

bool IsSharedLetter(CharsetFamily family, uint8_t byte) {
  if (family == CharsetFamily::Ascii) {
    const uint8_t lower = byte | 0x20;
    return lower >= 'a' && lower <= 'z';
  }
  return IsBitSet(kEbcdicSharedLetters, byte);
}

bool IsPrintableAsciiInEbcdic(int32_t charsetId, uint8_t byte) {
  return GetCharsetFamily(charsetId) == CharsetFamily::Ebcdic &&
         IsBitSet(kEbcdicAscii[static_cast<size_t>(charsetId - kFirstEbcdicId)], byte);
}
