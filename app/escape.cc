#include "app/escape.h"

namespace {

// Native bytes that are not UTF-8 come as U+DC80..U+DCFF (native_string.h).
constexpr char16_t kEscapedByteFirst = 0xDC80;
constexpr char16_t kEscapedByteLast = 0xDCFF;

void AppendHex(std::u16string& out, unsigned value, int digits) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

std::u16string EscapeName(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (const char16_t c : name) {
    if (c == u'\\' || c == u'"') {
      out.push_back(u'\\');
      out.push_back(c);
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += u"\\x";
      AppendHex(out, c, 2);
    } else if (c >= kEscapedByteFirst && c <= kEscapedByteLast) {
      out += u"\\x";
      AppendHex(out, c - 0xDC00, 2);
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      out += u"\\u";
      AppendHex(out, c, 4);
    } else {
      out.push_back(c);
    }
  }
  return out;
}
