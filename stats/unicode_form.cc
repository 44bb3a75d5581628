#include "stats/unicode_form.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One unit in this many must have a zero high byte for unmarked UTF-16.
constexpr size_t kUtf16ZeroHighShare = 8;

enum class Step { Complete, Cut, Invalid };

struct Utf8Sequence {
  Step Result;
  char32_t Code;
  size_t Length;  ///< bytes taken; for Invalid the bytes to skip
};

/// The well-formed sequence at `p` (the table of well-formed UTF-8 byte sequences): the second
/// byte's range depends on the lead byte, every further byte is 80..BF.
Utf8Sequence ReadUtf8(std::span<const uint8_t> text, size_t p) {
  const uint8_t lead = text[p];
  if (lead < 0x80) {
    return {Step::Complete, lead, 1};
  }
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {Step::Invalid, 0, 1};
  }
  char32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if (p + k == text.size()) {
      return {Step::Cut, 0, k};
    }
    const uint8_t byte = text[p + k];
    if (byte < low || byte > high) {
      return {Step::Invalid, 0, k};
    }
    code = code << 6 | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Step::Complete, code, length};
}

bool IsWellFormedUtf8WithMultiByte(std::span<const uint8_t> text) {
  bool multiByte = false;
  for (size_t p = 0; p < text.size();) {
    const Utf8Sequence sequence = ReadUtf8(text, p);
    if (sequence.Result == Step::Invalid) {
      return false;
    }
    if (sequence.Result == Step::Cut) {
      break;
    }
    multiByte = multiByte || sequence.Length > 1;
    p += sequence.Length;
  }
  return multiByte;
}

uint32_t Unit16(std::span<const uint8_t> text, size_t p, bool bigEndian) {
  return bigEndian ? (uint32_t{text[p]} << 8 | text[p + 1])
                   : (text[p] | uint32_t{text[p + 1]} << 8);
}

uint32_t Unit32(std::span<const uint8_t> text, size_t p, bool bigEndian) {
  uint32_t value = 0;
  for (size_t k = 0; k < 4; ++k) {
    value |= uint32_t{text[p + k]} << (bigEndian ? 8 * (3 - k) : 8 * k);
  }
  return value;
}

bool IsSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

/// Appends the code points of UTF-16 `text` to `out` (when not null); false at an unpaired
/// surrogate when `strict`, which otherwise becomes U+FFFD. Also counts the units whose high
/// byte is zero. An odd last byte is left out.
bool ReadUtf16(std::span<const uint8_t> text, bool bigEndian, bool strict, std::u32string* out,
               size_t& zeroHigh, size_t limit = SIZE_MAX) {
  zeroHigh = 0;
  const size_t end = text.size() & ~size_t{1};
  for (size_t p = 0; p < end && (out == nullptr || out->size() < limit); p += 2) {
    const uint32_t unit = Unit16(text, p, bigEndian);
    zeroHigh += unit < 0x100 ? 1 : 0;
    char32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && p + 2 < end) {
      const uint32_t next = Unit16(text, p + 2, bigEndian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        code = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        p += 2;
      }
    }
    if (IsSurrogate(code)) {
      if (strict) {
        return false;
      }
      code = kReplacement;
    }
    if (strict && !IsTextCharacter(code)) {
      return false;
    }
    if (out != nullptr) {
      out->push_back(code);
    }
  }
  return true;
}

bool IsUnmarkedUtf16(std::span<const uint8_t> text, bool bigEndian) {
  size_t zeroHigh = 0;
  return text.size() % 2 == 0 && !text.empty() &&
         ReadUtf16(text, bigEndian, true, nullptr, zeroHigh) &&
         zeroHigh * kUtf16ZeroHighShare >= text.size() / 2;
}

bool IsUnmarkedUtf32(std::span<const uint8_t> text, bool bigEndian) {
  if (text.empty() || text.size() % 4 != 0) {
    return false;
  }
  for (size_t p = 0; p < text.size(); p += 4) {
    if (!IsTextCharacter(Unit32(text, p, bigEndian))) {
      return false;
    }
  }
  return true;
}

struct Mark {
  std::array<uint8_t, 4> Bytes;
  size_t Size;
  UnicodeForm Form;
};

// In this order: the UTF-32 little-endian mark begins with the UTF-16 one.
constexpr Mark kMarks[] = {
    {{0xEF, 0xBB, 0xBF, 0}, 3, UnicodeForm::Utf8},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, UnicodeForm::Utf32Le},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, UnicodeForm::Utf32Be},
    {{0xFF, 0xFE, 0, 0}, 2, UnicodeForm::Utf16Le},
    {{0xFE, 0xFF, 0, 0}, 2, UnicodeForm::Utf16Be},
};

bool StartsWith(std::span<const uint8_t> text, const Mark& mark) {
  if (text.size() < mark.Size) {
    return false;
  }
  for (size_t k = 0; k < mark.Size; ++k) {
    if (text[k] != mark.Bytes[k]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsTextCharacter(char32_t c) {
  if (c > 0x10FFFF || IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
    return false;
  }
  if (c < 0x20) {
    return c >= 0x09 && c <= 0x0D;
  }
  return c < 0x7F || c > 0x9F;
}

RecognizedForm RecognizeUnicodeForm(std::span<const uint8_t> text) {
  for (const Mark& mark : kMarks) {
    if (StartsWith(text, mark)) {
      return {mark.Form, mark.Size};
    }
  }
  // Zero bytes first: single-byte text and UTF-8 text hold none, and without
  // one neither rule can hold.
  const bool hasZero = std::find(text.begin(), text.end(), uint8_t{0}) != text.end();
  if (!hasZero) {
    return {IsWellFormedUtf8WithMultiByte(text) ? UnicodeForm::Utf8 : UnicodeForm::None, 0};
  }
  if (IsUnmarkedUtf32(text, false)) {
    return {UnicodeForm::Utf32Le, 0};
  }
  if (IsUnmarkedUtf32(text, true)) {
    return {UnicodeForm::Utf32Be, 0};
  }
  if (IsUnmarkedUtf16(text, false)) {
    return {UnicodeForm::Utf16Le, 0};
  }
  if (IsUnmarkedUtf16(text, true)) {
    return {UnicodeForm::Utf16Be, 0};
  }
  if (IsWellFormedUtf8WithMultiByte(text)) {
    return {UnicodeForm::Utf8, 0};
  }
  return {};
}

int32_t ReportedCharsetId(const RecognizedForm& form) {
  const bool marked = form.MarkSize > 0;
  switch (form.Form) {
    case UnicodeForm::Utf8:
      return 100;
    case UnicodeForm::Utf16Le:
      return 101;
    case UnicodeForm::Utf16Be:
      return marked ? 101 : 102;
    case UnicodeForm::Utf32Le:
      return 103;
    case UnicodeForm::Utf32Be:
      return marked ? 103 : 104;
    case UnicodeForm::None:
      break;
  }
  return -1;
}

std::u32string DecodeUnicode(std::span<const uint8_t> text, const RecognizedForm& form,
                             size_t limit) {
  const std::span<const uint8_t> body = text.subspan(std::min(form.MarkSize, text.size()));
  std::u32string out;
  switch (form.Form) {
    case UnicodeForm::Utf8:
      out.reserve(std::min(body.size(), limit));
      for (size_t p = 0; p < body.size() && out.size() < limit;) {
        const Utf8Sequence sequence = ReadUtf8(body, p);
        if (sequence.Result == Step::Cut) {
          break;
        }
        out.push_back(sequence.Result == Step::Complete ? sequence.Code : kReplacement);
        p += sequence.Length;
      }
      break;
    case UnicodeForm::Utf16Le:
    case UnicodeForm::Utf16Be: {
      size_t zeroHigh = 0;
      out.reserve(std::min(body.size() / 2, limit));
      ReadUtf16(body, form.Form == UnicodeForm::Utf16Be, false, &out, zeroHigh, limit);
      break;
    }
    case UnicodeForm::Utf32Le:
    case UnicodeForm::Utf32Be:
      out.reserve(std::min(body.size() / 4, limit));
      for (size_t p = 0; p + 4 <= body.size() && out.size() < limit; p += 4) {
        const char32_t code = Unit32(body, p, form.Form == UnicodeForm::Utf32Be);
        out.push_back(code > 0x10FFFF || IsSurrogate(code) ? kReplacement : code);
      }
      break;
    case UnicodeForm::None:
      break;
  }
  return out;
}
