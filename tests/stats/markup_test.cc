// Tests of removing markup: every piece of markup becomes one line break,
// every other byte stays, and what only looks like markup is text.
#include "stats/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs RemoveMarkup over the string's bytes and returns what is kept as a string, so cases can be
// written and compared as literals, including bytes above 0x7F that are not valid UTF-8.
std::string Without(const std::string& text) {
  const std::vector<uint8_t> kept =
      RemoveMarkup({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return {kept.begin(), kept.end()};
}

// One input and the exact bytes expected to remain once its markup is removed; each removed piece
// shows up in Kept as a single line break.
struct MarkupCase {
  std::string Text;
  std::string Kept;
};

// The cases are checked separately; an unclosed comment or script drops everything after it, while
// an unclosed plain tag stays as text.
TEST(RemoveMarkupTest, ReplacesEachPieceOfMarkupWithALineBreak) {
  const std::vector<MarkupCase> cases = {
      {"", ""},
      {"plain text, no markup", "plain text, no markup"},
      {"<p>Gr\xFC\xDF Gott</p>", "\nGr\xFC\xDF Gott\n"},
      {"<a href=\"http://x.org/?a=1&amp;b=2\" title='t'>link</a>", "\nlink\n"},
      {"<?xml version=\"1.0\"?><!DOCTYPE html><rss>", "\n\n\n"},
      {"a<!-- a comment <b>with</b> tags -->b", "a\nb"},
      {"a<!-- never closed <p>text", "a\n"},
      {"<script type=\"x\">if (a < b) { f(\"<p>\"); }</script>after", "\nafter"},
      {"<STYLE>p { color: red }</Style>after", "\nafter"},
      {"<scripts>text</scripts>", "\ntext\n"},
      {"<script>never closed", "\n"},
      {"<description><![CDATA[Caf\xE9 <b>au</b> lait]]></description>",
       "\n\nCaf\xE9 \nau\n lait\n\n"},
      {"caf&eacute; &#233; &#xE9; &nbsp;", "caf\n \n \n \n"},
      // Web addresses run to white space, a quote or an angle bracket.
      {"Siehe https://example.org/a/b?c=d&e=f, dann", "Siehe \n dann"},
      {"<link>HTTP://x.org/Caf\xE9</link>", "\n\n\n"},
      {"url = ftp://ftp.x.org/pub\nwww.x.org \"www.y.org\"", "url = \n\n\n \"\n\""},
      {"http://", "\n"},
      // Only look like markup.
      {"a < b and c > d", "a < b and c > d"},
      {"1 <2> 3", "1 <2> 3"},
      {"AT&T & co; &;", "AT&T & co; &;"},
      {"<a <b>", "<a \n"},
      {"&averyveryverylongname;", "&averyveryverylongname;"},
      {"<", "<"},
      {"text <unclosed tag", "text <unclosed tag"},
      {"shttp://x.org awww.x.org http:/x.org www", "shttp://x.org awww.x.org http:/x.org www"},
  };
  for (const MarkupCase& c : cases) {
    // The input goes into the failure message so that a failing case can be found in the list.
    EXPECT_EQ(Without(c.Text), c.Kept) << c.Text;
  }
}

TEST(RemoveMarkupTest, ATagLongerThanAnyRealOneIsText) {
  // A tag of more than 5000 bytes must come back unchanged, so the removal stops treating a run
  // after '<' as a tag past some length instead of swallowing it.
  const std::string longTag = "<a " + std::string(5000, 'x') + ">";
  EXPECT_EQ(Without(longTag), longTag);
}

}  // namespace
