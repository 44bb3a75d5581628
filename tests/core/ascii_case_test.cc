// Tests of ASCII case folding: only "A".."Z" fold, and nothing else changes.
#include "core/ascii_case.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCaseTest, FoldsOnlyTheAsciiCapitals) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto unit = static_cast<char16_t>(c);
    const char16_t expected = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : unit;
    ASSERT_EQ(FoldAsciiCase(unit), expected) << static_cast<int>(c);
  }
}

TEST(AsciiCaseTest, ComparesWholeNamesAndSuffixes) {
  struct Case {
    std::u16string_view A, B;
    bool Equal;
  };
  const Case cases[] = {
      {u"/DeTeCt", u"/detect", true},
      {u"ISO-8859-1", u"iso-8859-1", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"abc", u"abd", false},
      {u"\u0130", u"i", false},       // dotted capital I
      {u"\uFF21", u"\uFF41", false},  // fullwidth A, a
      {u"\u212A", u"k", false},       // Kelvin sign
      {u"[", u"{", false},            // 0x5B and 0x7B differ by 32 but are no letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.A, c.B), c.Equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.B, c.A), c.Equal);
  }
  EXPECT_TRUE(EndsWithIgnoringAsciiCase(u"model.DaT", u".dat"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase(u".dat", u".dat"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase(u"dat", u".dat"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase(u"model.dat.bak", u".dat"));
}

}  // namespace
