// Recognising a Unicode text (UTF-8, UTF-16, UTF-32) before it is scored, and
// decoding it to code points.
//
// A byte-order mark decides at once: EF BB BF (UTF-8), FF FE 00 00 (UTF-32
// little-endian, checked before the UTF-16 mark it begins with), 00 00 FE FF
// (UTF-32 big-endian), FF FE and FE FF (UTF-16). Without a mark:
//   UTF-32  the size is a multiple of 4 and every unit is a scalar value
//           (at most U+10FFFF, no surrogate) of text: see IsTextCharacter.
//   UTF-16  the size is even, the units pair their surrogates, every code
//           point is a text character, and at least one unit in eight has a
//           zero high byte (the spaces, digits and punctuation of any script;
//           the whole of mostly-ASCII text). Single-byte text holds no zero
//           bytes, let alone one in sixteen all at one parity.
//   UTF-8   the text is well-formed UTF-8 (no overlong form, no surrogate,
//           nothing above U+10FFFF; a sequence cut by the end of the text is
//           allowed) and holds at least one complete multi-byte sequence.
//           Well-formed UTF-8 wins over a single-byte reading: Latin-1 bytes
//           that happen to be well-formed UTF-8 ("Ã©" is C3 A9) are UTF-8.
// Pure ASCII text, and the empty text, are not Unicode: they keep the
// single-byte report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class UnicodeForm { None, Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

struct RecognizedForm {
  UnicodeForm Form = UnicodeForm::None;
  size_t MarkSize = 0;  ///< bytes of the byte-order mark, 0 without one
};

/// The Unicode form of `text`, or UnicodeForm::None for a single-byte text.
RecognizedForm RecognizeUnicodeForm(std::span<const uint8_t> text);

/// RecognizeUnicodeForm for a text given piece by piece, with the same
/// result: each rule is checked as the pieces come, carrying across a border
/// only the few bytes of a sequence, unit or surrogate pair it cuts.
class CUnicodeFormRecognizer {
 public:
  /// Takes the next bytes of the text.
  void Add(std::span<const uint8_t> piece) { Add(piece, false); }

  /// The form once the whole text has been added. Call once, last.
  RecognizedForm Finish();

  /// The form a byte-order mark at the start of the text so far gives, or
  /// UnicodeForm::None. Once the text has four bytes it is final.
  RecognizedForm Marked() const;

  /// Whether the text so far may yet be Unicode: it has a mark, it is
  /// well-formed UTF-8 with a multi-byte sequence, or it holds a zero byte and
  /// reads as UTF-16 or UTF-32. A text that may not can still turn out
  /// Unicode (a first multi-byte sequence may come late); a hint, not a verdict.
  bool MayBeUnicode() const;

  /// One rule: whether it still holds, and what it counts (UTF-8: complete
  /// multi-byte sequences; UTF-16: units with a zero high byte).
  struct Check {
    bool Holds = true;
    uint64_t Seen = 0;
    std::vector<uint8_t> Carried;  // bytes of the last piece not yet judged
  };

 private:
  void Add(std::span<const uint8_t> piece, bool final);
  static void Feed(Check& check, std::span<const uint8_t> piece, bool final,
                   size_t (*checkPiece)(std::span<const uint8_t>, bool, Check&));

  std::array<uint8_t, 4> Head{};  // the first bytes, for a byte-order mark
  size_t HeadSize = 0;
  uint64_t Size = 0;
  bool HasZero = false;
  Check Utf8;
  std::array<Check, 2> Utf16;  // little-, big-endian
  std::array<Check, 2> Utf32;
};

/// The charset id the report names `form` by: 100 utf-8; 101 utf-16 for
/// little-endian or marked UTF-16, 102 utf-16be for unmarked big-endian; 103
/// and 104 likewise for UTF-32. -1 for UnicodeForm::None.
int32_t ReportedCharsetId(const RecognizedForm& form);

/// The code points of `text` after its mark, in `form`, at most `limit` of
/// them. A sequence cut by the end of the text is left out; an ill-formed
/// sequence (possible only after a mark) and an unpaired surrogate become
/// U+FFFD.
std::u32string DecodeUnicode(std::span<const uint8_t> text, const RecognizedForm& form,
                             size_t limit = SIZE_MAX);

/// Whether `c` may occur in a text: a scalar value that is not U+0000, not a
/// C0 control other than tab, line feed, vertical tab, form feed and carriage
/// return, not a C1 control and not U+FFFE or U+FFFF.
bool IsTextCharacter(char32_t c);
