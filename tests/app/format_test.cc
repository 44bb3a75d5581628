/*
 * Checks Format, which builds a UTF-16 string from a format and a list of typed arguments. %s
 * takes a wide string, %S a byte span read as characters of the same value, %d an int32_t and %f a
 * double printed as the C locale does, while %% gives one percent sign. Most tests loop over a
 * table of cases and name the format or argument through Narrow when a comparison fails.
 * Controls::Escaped turns control characters inside arguments into backslash escapes and never
 * touches the format's own text. Misused conversions throw std::logic_error.
 */
#include "app/format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/test_strings.h"

namespace {

using kesto_test::Narrow;

// Views a four-byte tag as a %S argument; the span points into the caller's array, so that array
// must live until Format returns.
std::span<const uint8_t> Bytes(const std::array<uint8_t, 4>& bytes) {
  return bytes;
}

TEST(FormatTest, CopiesTextAndPercentSigns) {
  EXPECT_EQ(Format(u"", {}), u"");
  EXPECT_EQ(Format(u"plain text\n", {}), u"plain text\n");
  EXPECT_EQ(Format(u"tab\there, quote \"x\"\n", {}), u"tab\there, quote \"x\"\n");
  EXPECT_EQ(Format(u"Default is 0.003%%.\n", {}), u"Default is 0.003%.\n");
  // Each %% pair collapses to one sign, so four signs give two.
  EXPECT_EQ(Format(u"%%%%", {}), u"%%");
  // A %% consumes no argument, so the int32_t still goes to %d.
  EXPECT_EQ(Format(u"100%% of %d", {int32_t{5}}), u"100% of 5");
  // Characters outside ASCII pass through unchanged.
  EXPECT_EQ(Format(u"\u00E9\u20AC\U0001F600", {}), u"\u00E9\u20AC\U0001F600");
}

struct WideCase {
  std::u16string_view Format;
  std::u16string_view Argument;
  std::u16string_view Expected;
};

TEST(FormatTest, FormatsWideStrings) {
  // Width pads with spaces on the left and '-' pads on the right. The space flag adds nothing for
  // strings, so "% 15s" with the six characters of "KOI8-R" gives nine spaces, as "%15s" does. A
  // value longer than the width stays whole. Precision cuts first: "%5.2s" keeps "ab" and then
  // pads it to five.
  const std::vector<WideCase> cases = {
      {u"%s", u"abc", u"abc"},
      {u"[%s]", u"", u"[]"},
      {u"\"%s\"", u"t\u00E9st.txt", u"\"t\u00E9st.txt\""},
      {u"%s", u"\xDCE9", u"\xDCE9"},  // an escaped native byte stays as it is
      {u"% 15s", u"ISO-8859-1", u"     ISO-8859-1"},
      {u"% 15s", u"KOI8-R", u"         KOI8-R"},
      {u"% 15s", u"ISO-8859-15", u"    ISO-8859-15"},
      {u"% 15s", u"", u"               "},
      {u"% 15s", u"ABCDEFGHIJKLMNOPQ", u"ABCDEFGHIJKLMNOPQ"},
      {u"%15s", u"KOI8-R", u"         KOI8-R"},
      {u"%-8s|", u"abc", u"abc     |"},
      {u"%.3s", u"abcdef", u"abc"},
      {u"%5.2s", u"abcdef", u"   ab"},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(Format(c.Format, {c.Argument}), c.Expected) << "format " << Narrow(c.Format);
  }
}

struct BytesCase {
  std::u16string_view Format;
  std::array<uint8_t, 4> Argument;
  std::u16string_view Expected;
};

// %S maps each byte to the code unit of equal value with no charset decoding, so 0xE9 becomes
// U+00E9 and 0x80 becomes U+0080. A zero byte ends the string even inside the precision:
// {'D','E',0,'X'} gives "DE" and a leading zero gives nothing. Width pads what was read, so "%6S"
// over "RUS" adds three spaces.
TEST(FormatTest, FormatsByteStringsAsCharactersOfTheSameValue) {
  const std::vector<BytesCase> cases = {
      {u"(%.4S)", {'D', 'E', 'U', 0}, u"(DEU)"},
      {u"(%.4S)", {'D', 'E', 'U', 'T'}, u"(DEUT)"},
      {u"(%.4S)", {'D', 'E', 0, 'X'}, u"(DE)"},
      {u"(%.4S)", {0, 'E', 'N', 'G'}, u"()"},
      {u"(%.4S)", {0, 0, 0, 0}, u"()"},
      {u"(%.4S)", {0xE9, 0x80, 0xFF, 0x2F}, u"(\u00E9\u0080\u00FF/)"},
      {u"(%.2S)", {'D', 'E', 'U', 'T'}, u"(DE)"},
      {u"(%S)", {'D', 'E', 'U', 'T'}, u"(DEUT)"},
      {u"(%6S)", {'R', 'U', 'S', 0}, u"(   RUS)"},
      {u"%s.%.4S.dat", {'E', 'N', 'G', 0}, u"ISO-8859-15.ENG.dat"},
  };
  for (const BytesCase& c : cases) {
    // The one case that starts with %s needs a wide name before the tag, building the data-file
    // name "ISO-8859-15.ENG.dat".
    if (c.Format.starts_with(u"%s")) {
      EXPECT_EQ(Format(c.Format, {std::u16string_view(u"ISO-8859-15"), Bytes(c.Argument)}),
                c.Expected);
    } else {
      EXPECT_EQ(Format(c.Format, {Bytes(c.Argument)}), c.Expected) << Narrow(c.Expected);
    }
  }
  // A byte string that is shorter than the precision ends with the span.
  const uint8_t two[] = {'A', 'B'};
  // A span of two bytes with no zero byte stops at its own end, below the precision of four.
  EXPECT_EQ(Format(u"%.4S", {std::span<const uint8_t>(two)}), u"AB");
}

struct NumberCase {
  std::u16string_view Format;
  double Argument;
  std::u16string_view Expected;
};

// Results follow printf in the C locale. -0.0 keeps its sign, and infinity and NaN print as
// lowercase words padded to the width. At four decimals 0.00004 rounds down and 0.00006 rounds up.
// 12345.678 runs past the width of 8 to ten characters and is not cut.
TEST(FormatTest, FormatsRealNumbersAsTheCLocaleDoes) {
  const std::vector<NumberCase> cases = {
      {u"%8.4f", 100.0, u"100.0000"},
      {u"%8.4f", 52.5, u" 52.5000"},
      {u"%8.4f", 0.0, u"  0.0000"},
      {u"%8.4f", -0.0, u" -0.0000"},
      {u"%8.4f", 12345.678, u"12345.6780"},
      {u"%8.4f", -3.25, u" -3.2500"},
      {u"%8.4f", 33.443708609271525, u" 33.4437"},
      {u"%8.4f", 0.00004, u"  0.0000"},
      {u"%8.4f", 0.00006, u"  0.0001"},
      {u"%8.4f", std::numeric_limits<double>::infinity(), u"     inf"},
      {u"%8.4f", -std::numeric_limits<double>::infinity(), u"    -inf"},
      {u"%8.4f", std::numeric_limits<double>::quiet_NaN(), u"     nan"},
      {u"%.2f", 1.005, u"1.00"},  // 1.005 lies just below 1.005 in binary
      {u"%f", 1.5, u"1.500000"},
      {u"%08.3f", 3.14159, u"0003.142"},
      {u"%+.1f", 2.0, u"+2.0"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(Format(c.Format, {c.Argument}), c.Expected)
        << "format " << Narrow(c.Format) << " value " << c.Argument;
  }
}

TEST(FormatTest, FormatsIntegers) {
  EXPECT_EQ(Format(u"Found %d dat files...\n", {int32_t{2}}), u"Found 2 dat files...\n");
  EXPECT_EQ(Format(u"%d", {int32_t{0}}), u"0");
  EXPECT_EQ(Format(u"%d", {int32_t{-1}}), u"-1");
  EXPECT_EQ(Format(u"%d", {std::numeric_limits<int32_t>::min()}), u"-2147483648");
  EXPECT_EQ(Format(u"%d", {std::numeric_limits<int32_t>::max()}), u"2147483647");
  // Fourteen in four places is two spaces then 14, or 14 then two spaces with the '-' flag.
  EXPECT_EQ(Format(u"[%4d]", {int32_t{14}}), u"[  14]");
  EXPECT_EQ(Format(u"[%-4d]", {int32_t{14}}), u"[14  ]");
  EXPECT_EQ(Format(u"Character set \"%d\" is unknown.\n", {int32_t{1000}}),
            u"Character set \"1000\" is unknown.\n");
}

struct ReportRow {
  std::u16string_view Name;
  std::array<uint8_t, 4> Tag;
  double Percentage;
  std::u16string_view Expected;
};

// The report line: the name right-aligned in 15 characters, the tag as at most
// four bytes, the percentage with four decimals in at least 8 characters.
TEST(FormatTest, FormatsReportLines) {
  // The name takes fifteen places, so "MSMAC-CYRILLIC" with fourteen characters gets one space and
  // the empty name gets fifteen. "DEUT" shows all four bytes while "DEU" stops at its zero, and
  // 7.125 fills eight places as two spaces and "7.1250".
  const std::vector<ReportRow> rows = {
      {u"ISO-8859-1",
       {'D', 'E', 'U', 0},
       100.0,
       u"Detected:      ISO-8859-1 (DEU) with 100.0000%\n"},
      {u"KOI8-R", {'R', 'U', 'S', 0}, 52.5, u"Detected:          KOI8-R (RUS) with  52.5000%\n"},
      {u"ISO-8859-1", {0, 0, 0, 0}, 0.0, u"Detected:      ISO-8859-1 () with   0.0000%\n"},
      {u"ISO-8859-15",
       {'E', 'N', 'G', 0},
       100.0,
       u"Detected:     ISO-8859-15 (ENG) with 100.0000%\n"},
      {u"MSMAC-CYRILLIC",
       {'D', 'E', 'U', 'T'},
       7.125,
       u"Detected:  MSMAC-CYRILLIC (DEUT) with   7.1250%\n"},
      {u"", {'X', 0, 0, 0}, 100.0, u"Detected:                 (X) with 100.0000%\n"},
  };
  for (const ReportRow& row : rows) {
    EXPECT_EQ(Format(u"Detected: % 15s (%.4S) with %8.4f%%\n",
                     {row.Name, Bytes(row.Tag), row.Percentage}),
              row.Expected);
  }
}

TEST(FormatTest, MixesConversionsInOrder) {
  const std::array<uint8_t, 4> tag = {'A', '/', 'B', 'C'};
  // Arguments are taken one per conversion in order. 0.25 lies exactly halfway at one decimal, and
  // the expected text shows it printed as 0.2.
  EXPECT_EQ(Format(u"%s|%S|%d|%.1f|%%", {std::u16string_view(u"w"), Bytes(tag), int32_t{-7}, 0.25}),
            u"w|A/BC|-7|0.2|%");
}

// Shown safely, a name stays on one line and sends no terminal escape; an
// ordinary name is unchanged, and the escapes never collide with a name's
// own backslashes.
TEST(FormatTest, EscapesControlCharactersOfArgumentsWhenAsked) {
  // With Escaped, \n, \r and \t become letter escapes. Other C0 controls, DEL and U+0080..U+009F
  // become \x with two lowercase hex digits, and a backslash is doubled. U+00A0 and U+DC80..U+DCFF
  // stay, even U+DC9B, which stands for a byte in the C1 range. Width counts the escaped text, so
  // "\n" becomes two characters plus four spaces. Precision counts the argument's own characters,
  // so ".2" takes "a" and the newline before escaping them.
  const std::vector<WideCase> wide = {
      {u"%s", u"ISO-8859-1.DEU.dat", u"ISO-8859-1.DEU.dat"},
      {u"%s", u"t\u00E9st \u20AC.txt", u"t\u00E9st \u20AC.txt"},
      {u"%s", u"\xDCE9", u"\xDCE9"},  // a byte that is not UTF-8, above the C1 range
      {u"%s", u"a\nDetected: b\r\tc", u"a\\nDetected: b\\r\\tc"},
      {u"%s", u"\x1B[2J\x7F\x01", u"\\x1b[2J\\x7f\\x01"},
      {u"%s", u"\u0085\u009B\u00A0", u"\\x85\\x9b\u00A0"},    // C1, then no-break space
      {u"%s", u"\xDC9B\xDC80\xDCA0", u"\xDC9B\xDC80\xDCA0"},  // bytes that are not UTF-8 stay
      {u"%s", u"a\\n", u"a\\\\n"},                            // a backslash is doubled
      {u"[%6s]", u"\n", u"[    \\n]"},                        // the width counts the escape
      {u"[%.2s]", u"a\nb", u"[a\\n]"},                        // the precision counts the characters
      {u"Using %s\n", u"x", u"Using x\n"},                    // the format's own text stays
  };
  for (const WideCase& c : wide) {
    EXPECT_EQ(Format(c.Format, {c.Argument}, Controls::Escaped), c.Expected) << Narrow(c.Argument);
  }
  // Tag bytes are escaped as the characters of equal value: 0x1B and the C1 byte 0x9B become \x
  // escapes, 0xE9 stays as é, and a zero byte still ends the tag.
  const std::vector<BytesCase> tags = {
      {u"(%.4S)", {0x1B, '[', '3', '1'}, u"(\\x1b[31)"},
      {u"(%.4S)", {'D', '\n', 0x9B, 0}, u"(D\\n\\x9b)"},
      {u"(%.4S)", {'D', 0xE9, 'U', 'T'}, u"(D\u00E9UT)"},
  };
  for (const BytesCase& c : tags) {
    EXPECT_EQ(Format(c.Format, {Bytes(c.Argument)}, Controls::Escaped), c.Expected)
        << Narrow(c.Expected);
  }
  // Unless asked, arguments are taken as they are (file names are built so).
  const std::array<uint8_t, 4> tag = {0x1B, 'X', 0, 0};
  // Without Escaped, the newline and the ESC byte reach the result unchanged.
  EXPECT_EQ(Format(u"%s.%.4S.dat", {std::u16string_view(u"a\n"), Bytes(tag)}), u"a\n.\x1BX.dat");
}

// Each misuse throws rather than returning partial text. The cases cover too few arguments, even
// when earlier conversions could be done, and an argument of another type than its conversion
// takes. They also cover a lone % at the end, a format ending inside a conversion and an unknown
// conversion letter.
TEST(FormatTest, RejectsConversionsWithoutTheirArgument) {
  EXPECT_THROW(Format(u"%s", {}), std::logic_error);
  EXPECT_THROW(Format(u"%d %d", {int32_t{1}}), std::logic_error);
  EXPECT_THROW(Format(u"%d", {1.0}), std::logic_error);
  EXPECT_THROW(Format(u"%f", {int32_t{1}}), std::logic_error);
  EXPECT_THROW(Format(u"%S", {std::u16string_view(u"x")}), std::logic_error);
  EXPECT_THROW(Format(u"%s", {int32_t{1}}), std::logic_error);
  EXPECT_THROW(Format(u"50%", {}), std::logic_error);
  EXPECT_THROW(Format(u"%8.4", {1.0}), std::logic_error);
  EXPECT_THROW(Format(u"%q", {int32_t{1}}), std::logic_error);
}

}  // namespace
