// Tests of recognising Unicode text: marks, the unmarked rules, what stays
// single-byte, and decoding.
#include "stats/unicode_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

/// The bytes of a literal, zero bytes included.
template <size_t N>
Bytes B(const char (&text)[N]) {
  // Dropping the last element removes only the literal's terminating zero, so zero bytes written
  // inside the literal stay: B("a\0b") has N = 4 and gives the three bytes 61 00 62.
  return Bytes(text, text + N - 1);
}

/// `text` (ASCII or Latin-1 code points) as UTF-16 or UTF-32 code units, with `mark` first.
Bytes Wide(std::u32string_view text, int width, bool bigEndian, bool mark) {
  // Each code point is written as `width` bytes, so `width` must be 2 or 4 for the result to match
  // the form named in the tests.
  Bytes out;
  auto put = [&](char32_t c) {
    for (int k = 0; k < width; ++k) {
      // Big-endian output puts the highest byte first. For U+00FC at width 2, little-endian writes
      // FC 00 and big-endian writes 00 FC.
      const int shift = 8 * (bigEndian ? width - 1 - k : k);
      out.push_back(static_cast<uint8_t>(c >> shift));
    }
  };
  if (mark) {
    // The mark is U+FEFF in the chosen width and order: FF FE for UTF-16LE, 00 00 FE FF for
    // UTF-32BE.
    put(0xFEFF);
  }
  for (char32_t c : text) {
    // Only width 2 splits code points above U+FFFF. U+1F600 minus 0x10000 is 0xF600, which becomes
    // the pair D83D DE00; width 4 writes 0001F600 directly.
    if (width == 2 && c > 0xFFFF) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// One expectation per case: the form to recognise, how many leading mark bytes it reports, and the
// id that ReportedCharsetId gives for it; Name labels failures.
struct FormCase {
  const char* Name;
  Bytes Text;
  UnicodeForm Form;
  size_t MarkSize;
  int32_t ReportedId;
};

TEST(UnicodeFormTest, RecognisesEveryFormWithAndWithoutMark) {
  const std::u32string text = U"Grüße, Привет \U0001F600 ok";
  // Several cases hold at the edges: a mark with nothing after it still decides the form, and a
  // marked UTF-16LE text of odd length stays UTF-16LE. UTF-8 whose last sequence is cut is still
  // UTF-8, and bytes that are Latin-1 text but happen to be well-formed UTF-8 count as UTF-8.
  const FormCase cases[] = {
      {"utf-8 with mark",
       B("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e"),
       UnicodeForm::Utf8, 3, 100},
      {"utf-8",
       B("Gr\xC3\xBC\xC3\x9F"
         "e"),
       UnicodeForm::Utf8, 0, 100},
      {"utf-8, four-byte sequence", B("smile \xF0\x9F\x98\x80"), UnicodeForm::Utf8, 0, 100},
      {"utf-16le with mark", Wide(text, 2, false, true), UnicodeForm::Utf16Le, 2, 101},
      {"utf-16be with mark", Wide(text, 2, true, true), UnicodeForm::Utf16Be, 2, 101},
      {"utf-16le", Wide(text, 2, false, false), UnicodeForm::Utf16Le, 0, 101},
      {"utf-16be", Wide(text, 2, true, false), UnicodeForm::Utf16Be, 0, 102},
      {"utf-32le with mark", Wide(text, 4, false, true), UnicodeForm::Utf32Le, 4, 103},
      {"utf-32be with mark", Wide(text, 4, true, true), UnicodeForm::Utf32Be, 4, 103},
      {"utf-32le", Wide(text, 4, false, false), UnicodeForm::Utf32Le, 0, 103},
      {"utf-32be", Wide(text, 4, true, false), UnicodeForm::Utf32Be, 0, 104},
      {"a mark followed by nothing", B("\xEF\xBB\xBF"), UnicodeForm::Utf8, 3, 100},
      {"utf-16 mark alone", B("\xFF\xFE"), UnicodeForm::Utf16Le, 2, 101},
      {"utf-16le of odd length, marked",
       B("\xFF\xFE"
         "a\0b\0c"),
       UnicodeForm::Utf16Le, 2, 101},
      {"utf-8 cut inside its last sequence", B("Gr\xC3\xBC\xC3"), UnicodeForm::Utf8, 0, 100},
      {"Latin-1 bytes of \"Ã©\", well-formed UTF-8", B("Caf\xC3\xA9"), UnicodeForm::Utf8, 0, 100},
  };
  for (const FormCase& c : cases) {
    const RecognizedForm form = RecognizeUnicodeForm(c.Text);
    EXPECT_EQ(form.Form, c.Form) << c.Name;
    EXPECT_EQ(form.MarkSize, c.MarkSize) << c.Name;
    EXPECT_EQ(ReportedCharsetId(form), c.ReportedId) << c.Name;
  }
}

// Every case here must give UnicodeForm::None with id -1. These include empty text, ill-formed
// UTF-8 (overlong forms, encoded surrogates, values above U+10FFFF, a stray continuation byte, a
// sequence cut before the end), a lone zero byte, and unmarked UTF-16-like bytes with odd length,
// U+0000, control units or an unpaired surrogate.
TEST(UnicodeFormTest, SingleByteTextStaysSingleByte) {
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"pure ASCII", B("Hello, world.\r\n")},
      {"Latin-1 German", B("Gr\xFC\xDF"
                           "e aus K\xF6ln")},
      {"utf-8 with a sequence cut in the middle", B("Gr\xC3 ok \xC3\xBC")},
      {"utf-8 cut at the end without a whole sequence", B("Gr\xC3")},
      {"overlong slash", B("a\xC0\xAF b \xC3\xBC")},
      {"overlong three-byte form", B("\xE0\x80\xAF \xC3\xBC")},
      {"encoded surrogate", B("\xED\xA0\x80 \xC3\xBC")},
      {"above U+10FFFF", B("\xF4\x90\x80\x80 \xC3\xBC")},
      {"stray continuation byte", B("\x80 \xC3\xBC")},
      {"KOI8-R Russian", B("\xF0\xD2\xC9\xD7\xC5\xD4 \xED\xC9\xD2")},
      {"one stray zero byte", B("some text with a stray zero\0 byte and more text.")},
      {"utf-16le of odd length, unmarked", B("a\0b\0c\0d")},
      {"utf-16le holding U+0000", B("a\0\0\0b\0c\0")},
      {"utf-16le holding a control character", B("a\0\x01\0b\0c\0")},
      // Read big-endian, its third unit is U+0001.
      {"utf-16le with an unpaired surrogate", B("a\0\0\xD8\0\x01"
                                                "b\0")},
  };
  for (const auto& [name, text] : cases) {
    const RecognizedForm form = RecognizeUnicodeForm(text);
    EXPECT_EQ(form.Form, UnicodeForm::None) << name;
    EXPECT_EQ(ReportedCharsetId(form), -1) << name;
  }
}

// Eight words of seven letters and a space make 64 units, 8 of them with a zero high byte, which
// is just enough. Turning the last space into a letter leaves 7 in 64, and the text is no longer
// taken as UTF-16.
TEST(UnicodeFormTest, UnmarkedUtf16NeedsOneZeroHighByteInEightUnits) {
  // Cyrillic letters (high byte 04) with one space in every eight units, then one fewer.
  std::u32string words;
  for (int k = 0; k < 8; ++k) {
    words += U"\u0434\u043e\u043c\u0430\u043c\u0438\u0440 ";
  }
  EXPECT_EQ(RecognizeUnicodeForm(Wide(words, 2, false, false)).Form, UnicodeForm::Utf16Le);
  words.back() = U'\u0430';
  EXPECT_EQ(RecognizeUnicodeForm(Wide(words, 2, false, false)).Form, UnicodeForm::None);
}

TEST(UnicodeFormTest, PiecesGiveTheFormOfTheWholeTextWhereverTheyAreCut) {
  const std::u32string text = U"Grüße, Привет \U0001F600 ok";
  // Appending 00 D8 adds the little-endian unit D800, a high surrogate with no low surrogate after
  // it.
  Bytes unpairedAtTheEnd = Wide(U"ab", 2, false, false);
  unpairedAtTheEnd.insert(unpairedAtTheEnd.end(), {0x00, 0xD8});
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"utf-16le, a surrogate pair inside", Wide(text, 2, false, false)},
      {"utf-16be with mark", Wide(text, 2, true, true)},
      {"utf-32le", Wide(text, 4, false, false)},
      {"utf-32be with mark", Wide(text, 4, true, true)},
      {"utf-8, four-byte sequence", B("smile \xF0\x9F\x98\x80 ok")},
      {"utf-8 cut inside its last sequence", B("Gr\xC3\xBC\xC3")},
      {"utf-8 cut in the middle", B("Gr\xC3 ok \xC3\xBC")},
      {"utf-16le ending in an unpaired high surrogate", unpairedAtTheEnd},
      {"utf-16le of odd length", B("a\0b\0c\0d")},
      {"Latin-1", B("Gr\xFC\xDF"
                    "e")},
      {"utf-32le mark alone", B("\xFF\xFE\0\0")},
      {"utf-16 mark alone", B("\xFF\xFE")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const RecognizedForm whole = RecognizeUnicodeForm(bytes);
    // `cuts` must be ascending offsets; each Add gets the bytes between two cuts and the last Add
    // gets the rest. A cut at 0 or at the end passes an empty span, so Add has to accept empty
    // input.
    auto check = [&](const std::vector<size_t>& cuts) {
      CUnicodeFormRecognizer recognizer;
      size_t at = 0;
      for (const size_t cut : cuts) {
        recognizer.Add(std::span(bytes).subspan(at, cut - at));
        at = cut;
      }
      recognizer.Add(std::span(bytes).subspan(at));
      const RecognizedForm pieces = recognizer.Finish();
      EXPECT_EQ(pieces.Form, whole.Form);
      EXPECT_EQ(pieces.MarkSize, whole.MarkSize);
    };
    // The loop first splits the text once at each offset. The collected offsets then feed every
    // byte as its own piece, with empty pieces at both ends.
    std::vector<size_t> everyByte;
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      check({cut});
      everyByte.push_back(cut);
    }
    check(everyByte);
  }
}

TEST(UnicodeFormTest, DecodesEveryFormToTheSameCodePoints) {
  const std::u32string text = U"Grüße, Привет \U0001F600 ok\n";
  // All eight width, order and mark combinations must decode to the same text, so the mark never
  // appears in the output.
  for (int width : {2, 4}) {
    for (bool bigEndian : {false, true}) {
      for (bool mark : {false, true}) {
        const Bytes bytes = Wide(text, width, bigEndian, mark);
        EXPECT_EQ(DecodeUnicode(bytes, RecognizeUnicodeForm(bytes)), text)
            << width << bigEndian << mark;
      }
    }
  }
  const Bytes utf8 =
      B("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
        "e, \xD0\x9F \xF0\x9F\x98\x80 ok\n");
  EXPECT_EQ(DecodeUnicode(utf8, RecognizeUnicodeForm(utf8)), U"Grüße, П \U0001F600 ok\n");
}

// Expected output shows the replacement rules. A lone FF gives one U+FFFD, while the overlong C0
// AF gives two. A cut E2 82 at the end is dropped, but followed by "b" it gives one U+FFFD. A lone
// DC00 unit and the UTF-32 value 0x110000 each give one U+FFFD, and a UTF-16 text's odd last byte
// is dropped.
TEST(UnicodeFormTest, DecodingAfterAMarkReplacesWhatIsIllFormedAndDropsACutEnd) {
  const std::pair<Bytes, std::u32string> cases[] = {
      {B("\xEF\xBB\xBF"
         "a\xFF"
         "b\xC0\xAF"
         "c\xE2\x82"),
       U"a\uFFFDb\uFFFD\uFFFDc"},
      {B("\xEF\xBB\xBF"
         "a\xE2\x82"
         "b"),
       U"a\uFFFDb"},
      {B("\xFF\xFE"
         "a\0\0\xDC"
         "b\0c"),
       U"a\uFFFDb"},
      {B("\xFF\xFE\0\0"
         "a\0\0\0\0\0\x11\0b\0\0\0"),
       U"a\uFFFDb"},
      {B("\xEF\xBB\xBF"), U""},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(DecodeUnicode(bytes, RecognizeUnicodeForm(bytes)), expected);
  }
}

TEST(UnicodeFormTest, DecodingStopsAtTheLimit) {
  const std::u32string text = U"a\u00e4\u0434\U0001F600b";
  const std::pair<const char*, Bytes> forms[] = {
      {"utf-8", B("a\xC3\xA4\xD0\xB4\xF0\x9F\x98\x80"
                  "b")},
      {"utf-16", Wide(text, 2, false, true)},
      {"utf-32", Wide(text, 4, true, true)},
  };
  for (const auto& [name, bytes] : forms) {
    // The limit counts code points, not bytes or units: U+1F600 is one of the five even in UTF-16
    // and UTF-8. A limit of 6 exceeds the length, so substr gives the whole text.
    for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
      EXPECT_EQ(DecodeUnicode(bytes, RecognizeUnicodeForm(bytes), limit), text.substr(0, limit))
          << name << " " << limit;
    }
  }
}

}  // namespace
