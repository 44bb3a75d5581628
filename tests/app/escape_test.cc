#include "app/escape.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/test_strings.h"

namespace {

struct EscapeCase {
  std::u16string Name;
  std::u16string Shown;
};

TEST(EscapeNameTest, LeavesNoLineBreakControlOrStrayByte) {
  const std::vector<EscapeCase> cases = {
      {u"plain/name.txt", u"plain/name.txt"},
      {u"", u""},
      {u"a\"b\\c", u"a\\\"b\\\\c"},
      {u"a\nb\rc\td", u"a\\nb\\rc\\td"},
      {std::u16string(u"\0\x01\x1F\x7F", 4), u"\\x00\\x01\\x1F\\x7F"},
      // Bytes that are not UTF-8 come as U+DC80..U+DCFF: shown as the bytes.
      {u"\xDCFF\xDC80", u"\\xFF\\x80"},
      // Characters some readers take as line breaks, and the other C1 controls.
      {u"\u0085\u2028\u2029\u0080\u009F", u"\\u0085\\u2028\\u2029\\u0080\\u009F"},
      // Everything else stays: letters of any script, U+00A0, pairs.
      {u"\u00E4\u0436\u00A0\U0001F600", u"\u00E4\u0436\u00A0\U0001F600"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeName(c.Name), c.Shown) << kesto_test::Narrow(c.Name);
  }
}

}  // namespace
