// The robust ranking (/robust): the same files, lines and exit status as the
// plain report, ranked by likelihood so that markup and English around a
// little non-Latin text no longer decide.
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// A Latin model of the ASCII letters a, b, c and a "Cyrillic" one of the
// bytes 0xC0, 0xC1, 0xC2, each learnt from its letters written in a cycle.
std::string LatinFile() {
  return StatFile(
      "ENG", 0,
      {{{{Key('a'), 0.3}, {Key('b'), 0.3}, {Key('c'), 0.3}},
        {{Key('a', 'b'), 0.3}, {Key('b', 'c'), 0.3}, {Key('c', 'a'), 0.3}},
        {{Key('a', 'b', 'c'), 0.3}, {Key('b', 'c', 'a'), 0.3}, {Key('c', 'a', 'b'), 0.3}}}});
}
std::string CyrillicFile() {
  return StatFile("RUS", 17,
                  {{{{Key(0xC0), 0.3}, {Key(0xC1), 0.3}, {Key(0xC2), 0.3}},
                    {{Key(0xC0, 0xC1), 0.3}, {Key(0xC1, 0xC2), 0.3}, {Key(0xC2, 0xC0), 0.3}},
                    {{Key(0xC0, 0xC1, 0xC2), 0.3},
                     {Key(0xC1, 0xC2, 0xC0), 0.3},
                     {Key(0xC2, 0xC0, 0xC1), 0.3}}}});
}

// A page: a few "Cyrillic" words among markup and far more Latin letters.
const std::string kPage =
    "<html><head><title>abcabc</title><script>var abc = 'cab';</script></head>\n"
    "<body><p class=\"abcabcabc\">\xC0\xC1\xC2\xC0\xC1\xC2\xC0 \xC1\xC2\xC0\xC1\xC2</p>\n"
    "<p>abcabcabcabc abcabcabcab cabcabcabca bcabcabc abcabcabcabc</p></body></html>\n";

const std::string kFoundTwo =
    "Found 2 dat files...\n"
    "Using ./ISO-8859-1.ENG.dat...\n"
    "Using ./Windows-1251.RUS.dat...\n";

class RobustTest : public CE2eTest {
 protected:
  void SetUp() override {
    CE2eTest::SetUp();
    WriteFile("ISO-8859-1.ENG.dat", LatinFile());
    WriteFile("Windows-1251.RUS.dat", CyrillicFile());
  }
};

TEST_F(RobustTest, RanksTheTextsOwnLettersAboveMarkupAndEnglish) {
  WriteFile("page.html", kPage);
  const ProgramResult plain = Run({"/detect", "page.html"});
  ASSERT_EQ(plain.Out.substr(kFoundTwo.size()).substr(0, 47),
            "Detected:      ISO-8859-1 (ENG) with 100.0000%\n")
      << "the plain ranking no longer shows the fault this ranking mends";

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/detect", "page.html", "/robust"},
        std::vector<std::string>{"/ROBUST", "/detect", "page.html", "/weights", "0,0,0"}}) {
    const ProgramResult robust = Run(arguments);
    EXPECT_EQ(robust.ExitCode, 0);
    EXPECT_EQ(robust.Err, "");
    const std::regex report(kFoundTwo +
                            "Detected:    Windows-1251 \\(RUS\\) with 100\\.0000%\n"
                            "Detected:      ISO-8859-1 \\(ENG\\) with +([0-9]+\\.[0-9]{4})%\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(robust.Out, match, report)) << robust.Out;
    const double latin = std::stod(match[1]);
    EXPECT_GT(latin, 0.0);
    EXPECT_LT(latin, 100.0);
  }
}

TEST_F(RobustTest, ATextWithoutEvidenceGetsThePlainReport) {
  // Nothing but markup and white space, a text of two bytes, a directory.
  WriteFile("markup.html", "<html>\n  <body> &nbsp; </body>\n</html>\n");
  WriteFile("short.txt", "ab");
  MakeDirectory("folder");
  for (const std::string input : {"markup.html", "short.txt", "folder"}) {
    SCOPED_TRACE(input);
    const ProgramResult plain = Run({"/detect", input});
    const ProgramResult robust = Run({"/detect", input, "/robust"});
    EXPECT_EQ(robust.Out, plain.Out);
    EXPECT_EQ(robust.ExitCode, plain.ExitCode);
  }
  EXPECT_EQ(Run({"/detect", "short.txt", "/robust"}).Out,
            kFoundTwo + kFallbackLine + "Detected:    Windows-1251 (RUS) with   0.0000%\n");
}

TEST_F(RobustTest, RanksTextsTooShortForThePlainScore) {
  // Four bytes: no position for the plain score, two bytes of evidence here.
  WriteFile("short.txt", "abca");
  const ProgramResult robust = Run({"/detect", "short.txt", "/robust"});
  EXPECT_EQ(robust.Out.substr(0, kFoundTwo.size() + 47),
            kFoundTwo + "Detected:      ISO-8859-1 (ENG) with 100.0000%\n");
}

TEST_F(RobustTest, AMissingTextOrNoStatisticsFilesAreReportedAsWithoutIt) {
  EXPECT_EQ(Run({"/detect", "missing.txt", "/robust"}).Out, "File \"missing.txt\" not found.\n");
  EXPECT_EQ(Run({"/detect", "missing.txt", "/robust"}).ExitCode, 255);
  MakeDirectory("empty");
  const ProgramResult none = RunIn("empty", {"/detect", "missing.txt", "/robust"});
  EXPECT_EQ(none.Out, kNoFiles);
  EXPECT_EQ(none.ExitCode, 0);
}

}  // namespace
}  // namespace e2e
