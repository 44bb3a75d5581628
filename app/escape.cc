/*
 * Implements the two escapers of escape.h, one UTF-16 unit at a time. Both share LineControlLetter
 * for \n, \r and \t and AppendHexEscape for hex escapes, and reserve the input's length because
 * most characters are copied unchanged.
 */
#include "app/escape.h"

namespace {

// Native bytes that are not UTF-8 come as U+DC80..U+DCFF (native_string.h).
constexpr char16_t kEscapedByteFirst = 0xDC80;
constexpr char16_t kEscapedByteLast = 0xDCFF;

enum class HexCase { Upper, Lower };

/// Appends "\\" `letter` and `value` as `digits` hex digits.
void AppendHexEscape(std::u16string& out, char16_t letter, unsigned value, int digits,
                     HexCase hexCase) {
  const char16_t* const kDigits =
      hexCase == HexCase::Upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  out += {u'\\', letter};
  // Digits are written most significant first: for 0x1B and 2 digits the shifts are 4 then 0,
  // giving "1B"; bits above those the digits cover are dropped.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

/// The letter of the escapes \n, \r and \t, or 0 for any other character.
char16_t LineControlLetter(char16_t c) {
  switch (c) {
    case u'\n':
      return u'n';
    case u'\r':
      return u'r';
    case u'\t':
      return u't';
    default:
      return 0;
  }
}

}  // namespace

std::u16string EscapeName(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (const char16_t c : name) {
    // Backslash and quote are tested first so that the escapes can be read back, and the line
    // controls before the general C0 test, so a line feed becomes \n rather than \x0A.
    if (c == u'\\' || c == u'"') {
      out += {u'\\', c};
    } else if (const char16_t letter = LineControlLetter(c)) {
      out += {u'\\', letter};
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, u'x', c, 2, HexCase::Upper);
    } else if (c >= kEscapedByteFirst && c <= kEscapedByteLast) {
      AppendHexEscape(out, u'x', c - 0xDC00, 2, HexCase::Upper);
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      AppendHexEscape(out, u'u', c, 4, HexCase::Upper);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string EscapeControls(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\\') {
      out += {u'\\', c};
    } else if (const char16_t letter = LineControlLetter(c)) {
      out += {u'\\', letter};
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      AppendHexEscape(out, u'x', c, 2, HexCase::Lower);
    } else {
      out.push_back(c);
    }
  }
  return out;
}
