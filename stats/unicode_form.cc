/*
 * Recognises whether a text is UTF-8, UTF-16 or UTF-32 and decodes it to code points. Add passes
 * each piece to five independent checks: UTF-8, and both byte orders of UTF-16 and UTF-32. Feed
 * joins a check's carried bytes to the new piece, and the check function's return value tells how
 * much was judged; the rest is carried again. Head keeps the first four bytes for the byte-order
 * mark, while Size and HasZero sum up the whole text. Finish feeds an empty final piece, then
 * decides by mark, zero bytes, UTF-32, UTF-16 and finally UTF-8.
 */
#include "stats/unicode_form.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One unit in this many must have a zero high byte for unmarked UTF-16.
constexpr size_t kUtf16ZeroHighShare = 8;

// Complete is a whole sequence, Cut means the text ends inside one, and Invalid means a byte
// breaks the rules.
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
    // The narrowed second-byte ranges shut out overlong three-byte forms (E0 80..9F) and
    // surrogates (ED A0..BF).
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Likewise, F0 80..8F would be overlong and F4 90..BF would lie above U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    // This branch takes a continuation byte used as a lead, C0 and C1 (which can only give
    // overlong forms), and F5..FF. One byte is skipped.
    return {Step::Invalid, 0, 1};
  }
  // The lead keeps its low 7 - length bits. For E2 (length 3) the mask is 0x0F, giving 2. E2 82 AC
  // then builds (2 << 6 | 2) << 6 | 0x2C = 0x20AC.
  char32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if (p + k == text.size()) {
      return {Step::Cut, 0, k};
    }
    const uint8_t byte = text[p + k];
    if (byte < low || byte > high) {
      // Length k skips the lead and the k - 1 bytes that matched, so the offending byte is read
      // again as the start of the next sequence.
      return {Step::Invalid, 0, k};
    }
    code = code << 6 | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Step::Complete, code, length};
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

/// Appends the code points of UTF-16 `text` to `out`, at most `limit`; an unpaired surrogate
/// becomes U+FFFD. An odd last byte is left out.
void ReadUtf16(std::span<const uint8_t> text, bool bigEndian, std::u32string& out, size_t limit) {
  const size_t end = text.size() & ~size_t{1};
  for (size_t p = 0; p < end && out.size() < limit; p += 2) {
    const uint32_t unit = Unit16(text, p, bigEndian);
    char32_t code = unit;
    // A high surrogate pairs only with a low one that follows it. The condition p + 2 < end
    // ensures that unit exists.
    if (unit >= 0xD800 && unit <= 0xDBFF && p + 2 < end) {
      const uint32_t next = Unit16(text, p + 2, bigEndian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        p += 2;
      }
    }
    // A surrogate left unpaired, high or low, becomes U+FFFD.
    out.push_back(IsSurrogate(code) ? kReplacement : code);
  }
}

/// The bytes of `data` a check used: whole sequences or units, leaving a
/// sequence, unit or surrogate pair that the next piece may complete. A check
/// that fails uses everything: nothing more is looked at.
size_t CheckUtf8(std::span<const uint8_t> data, bool final, CUnicodeFormRecognizer::Check& check) {
  for (size_t p = 0; p < data.size();) {
    const Utf8Sequence sequence = ReadUtf8(data, p);
    // Holds stays false from now on, and the whole of data is reported used, so nothing is
    // carried.
    if (sequence.Result == Step::Invalid) {
      check.Holds = false;
      return data.size();
    }
    if (sequence.Result == Step::Cut) {
      // Returning p carries the cut sequence into the next piece. On the final piece it is
      // accepted without being counted.
      return final ? data.size() : p;  // a sequence cut by the end of the text is allowed
    }
    // Only multi-byte sequences are counted, so pure ASCII never satisfies the UTF-8 rule.
    check.Seen += sequence.Length > 1 ? 1 : 0;
    p += sequence.Length;
  }
  return data.size();
}

/// Unmarked UTF-16 in the strict sense: surrogates paired, every code point a text character;
/// counts the units (of a pair, the first) whose high byte is zero.
size_t CheckUtf16(std::span<const uint8_t> data, bool final, bool bigEndian,
                  CUnicodeFormRecognizer::Check& check) {
  const size_t end = data.size() & ~size_t{1};
  size_t p = 0;
  for (; p < end; p += 2) {
    const uint32_t unit = Unit16(data, p, bigEndian);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    // A high surrogate in the last whole unit of a non-final piece stops here. Its bytes, and any
    // odd byte after them, are carried.
    if (high && p + 2 >= end && !final) {
      return p;  // its partner may begin the next piece
    }
    // The count is taken before pairing, so of a pair only the high unit is looked at, and it is
    // never below 0x100.
    check.Seen += unit < 0x100 ? 1 : 0;
    char32_t code = unit;
    if (high && p + 2 < end) {
      const uint32_t next = Unit16(data, p + 2, bigEndian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        code = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        p += 2;
      }
    }
    // Two aligned zero bytes give U+0000, which is not a text character, so they fail this rule
    // like an unpaired surrogate does.
    if (IsSurrogate(code) || !IsTextCharacter(code)) {
      check.Holds = false;
      return data.size();
    }
  }
  return final ? data.size() : p;
}

size_t CheckUtf32(std::span<const uint8_t> data, bool final, bool bigEndian,
                  CUnicodeFormRecognizer::Check& check) {
  size_t p = 0;
  for (; p + 4 <= data.size(); p += 4) {
    // Each whole unit must be a text character. A trailing 1 to 3 bytes are carried, and on the
    // final piece they are accepted; Size % 4 in Finish then rejects the text.
    if (!IsTextCharacter(Unit32(data, p, bigEndian))) {
      check.Holds = false;
      return data.size();
    }
  }
  return final ? data.size() : p;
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
  // This also rejects DEL (U+007F) along with the C1 controls 80..9F.
  return c < 0x7F || c > 0x9F;
}

void CUnicodeFormRecognizer::Feed(Check& check, std::span<const uint8_t> piece, bool final,
                                  size_t (*checkPiece)(std::span<const uint8_t>, bool, Check&)) {
  // A failed check is never called again, and its Carried is left as it is.
  if (!check.Holds) {
    return;
  }
  if (check.Carried.empty()) {
    const size_t used = checkPiece(piece, final, check);
    check.Carried.assign(piece.begin() + static_cast<std::ptrdiff_t>(used), piece.end());
    return;
  }
  // The carried bytes are moved out and the piece is appended, so a sequence cut at the border is
  // checked whole.
  std::vector<uint8_t> joined = std::move(check.Carried);
  joined.insert(joined.end(), piece.begin(), piece.end());
  const size_t used = checkPiece(joined, final, check);
  check.Carried.assign(joined.begin() + static_cast<std::ptrdiff_t>(used), joined.end());
}

void CUnicodeFormRecognizer::Add(std::span<const uint8_t> piece, bool final) {
  // Head fills across pieces until it holds four bytes, so a mark is found even when the text
  // arrives one byte at a time.
  for (size_t k = 0; k < piece.size() && HeadSize < Head.size(); ++k) {
    Head[HeadSize++] = piece[k];
  }
  Size += piece.size();
  HasZero = HasZero || std::find(piece.begin(), piece.end(), uint8_t{0}) != piece.end();
  // All five checks see the same piece, and each keeps its own carried bytes because their units
  // differ in size.
  Feed(Utf8, piece, final, CheckUtf8);
  Feed(Utf16[0], piece, final, [](std::span<const uint8_t> data, bool last, Check& check) {
    return CheckUtf16(data, last, false, check);
  });
  Feed(Utf16[1], piece, final, [](std::span<const uint8_t> data, bool last, Check& check) {
    return CheckUtf16(data, last, true, check);
  });
  Feed(Utf32[0], piece, final, [](std::span<const uint8_t> data, bool last, Check& check) {
    return CheckUtf32(data, last, false, check);
  });
  Feed(Utf32[1], piece, final, [](std::span<const uint8_t> data, bool last, Check& check) {
    return CheckUtf32(data, last, true, check);
  });
}

RecognizedForm CUnicodeFormRecognizer::Marked() const {
  for (const Mark& mark : kMarks) {
    // FF FE 00 00 matches both the UTF-32 and UTF-16 little-endian marks, so kMarks lists UTF-32
    // first. With only FF FE so far, the result is UTF-16 and can change once more bytes come.
    if (StartsWith(std::span(Head.data(), HeadSize), mark)) {
      return {mark.Form, mark.Size};
    }
  }
  return {};
}

bool CUnicodeFormRecognizer::MayBeUnicode() const {
  return Marked().Form != UnicodeForm::None || (Utf8.Holds && Utf8.Seen > 0) ||
         (HasZero && (Utf16[0].Holds || Utf16[1].Holds || Utf32[0].Holds || Utf32[1].Holds));
}

RecognizedForm CUnicodeFormRecognizer::Finish() {
  // The empty final piece makes each check judge what it carried. A UTF-8 sequence cut at the end
  // passes, while a trailing unpaired high surrogate fails UTF-16.
  Add({}, true);
  if (const RecognizedForm marked = Marked(); marked.Form != UnicodeForm::None) {
    return marked;
  }
  const bool utf8 = Utf8.Holds && Utf8.Seen > 0;
  // Zero bytes first: single-byte text and UTF-8 text hold none, and without
  // one neither rule can hold.
  if (!HasZero) {
    return {utf8 ? UnicodeForm::Utf8 : UnicodeForm::None, 0};
  }
  if (Size % 4 == 0 && Utf32[0].Holds) {
    return {UnicodeForm::Utf32Le, 0};
  }
  if (Size % 4 == 0 && Utf32[1].Holds) {
    return {UnicodeForm::Utf32Be, 0};
  }
  for (const bool bigEndian : {false, true}) {
    const Check& check = Utf16[bigEndian ? 1 : 0];
    // Units must have a zero high byte at least one time in eight. A 1000-byte text has 500 units
    // and needs Seen of at least 63, since 63 * 8 = 504 >= 500.
    if (Size % 2 == 0 && check.Holds && check.Seen * kUtf16ZeroHighShare >= Size / 2) {
      return {bigEndian ? UnicodeForm::Utf16Be : UnicodeForm::Utf16Le, 0};
    }
  }
  // Valid UTF-8 can hold zero bytes, since U+0000 is a one-byte sequence, so UTF-8 is tried after
  // the wider forms.
  if (utf8) {
    return {UnicodeForm::Utf8, 0};
  }
  return {};
}

RecognizedForm RecognizeUnicodeForm(std::span<const uint8_t> text) {
  CUnicodeFormRecognizer recognizer;
  recognizer.Add(text);
  return recognizer.Finish();
}

int32_t ReportedCharsetId(const RecognizedForm& form) {
  // A mark settles the byte order, so marked big-endian forms report the little-endian id.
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
  // MarkSize is clamped to the text's size, so a text shorter than its mark gives an empty body
  // instead of an out-of-range subspan.
  const std::span<const uint8_t> body = text.subspan(std::min(form.MarkSize, text.size()));
  std::u32string out;
  switch (form.Form) {
    case UnicodeForm::Utf8:
      out.reserve(std::min(body.size(), limit));
      for (size_t p = 0; p < body.size() && out.size() < limit;) {
        const Utf8Sequence sequence = ReadUtf8(body, p);
        // A cut sequence ends decoding. An Invalid run adds one U+FFFD, and decoding resumes at
        // the offending byte.
        if (sequence.Result == Step::Cut) {
          break;
        }
        out.push_back(sequence.Result == Step::Complete ? sequence.Code : kReplacement);
        p += sequence.Length;
      }
      break;
    case UnicodeForm::Utf16Le:
    case UnicodeForm::Utf16Be: {
      out.reserve(std::min(body.size() / 2, limit));
      ReadUtf16(body, form.Form == UnicodeForm::Utf16Be, out, limit);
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
