// Tests of the statistics file name a collect writes.
#include "stats/stat_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatFileNameTest, ShowsAtMostFourTagBytesUpToANulEachAsItsCharacter) {
  struct Case {
    LanguageTag Tag;
    std::u16string Name;
    bool Fits;
  };
  const Case cases[] = {
      {{{'D', 'E', 'U', 0}}, u"ISO-8859-1.DEU.dat", true},
      {{{'D', 'E', 'U', 'T'}}, u"ISO-8859-1.DEUT.dat", true},  // no NUL: all four
      {{{'A', 0, 'B', 0}}, u"ISO-8859-1.A.dat", true},         // ends at the first NUL
      {{{0, 'X', 0, 0}}, u"ISO-8859-1..dat", true},
      {{{0xE9, 0x80, 0xFF, 0}}, u"ISO-8859-1.\u00E9\u0080\u00FF.dat", true},
      {{{'A', '/', 'B', 0}}, u"ISO-8859-1.A/B.dat", false},
      {{{'A', 0, '/', 0}}, u"ISO-8859-1.A.dat", true},  // a "/" after the NUL is not shown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatisticsFileName(u"ISO-8859-1", c.Tag), c.Name);
    EXPECT_EQ(TagFitsFileName(c.Tag), c.Fits);
  }
}

}  // namespace
