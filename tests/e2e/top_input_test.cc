// /top (the best report lines only) and /detect - (the text from standard
// input): the report of a plain /detect, cut or fed differently.
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// The statistics files of WriteThreeModels; text.txt holds what a.txt holds.
const std::string kText = "aaaaaaaa";
const std::string kFoundThree =
    "Found 3 dat files...\n"
    "Using ./ISO-8859-1.DEU.dat...\n"
    "Using ./KOI8-R.RUS.dat...\n"
    "Using ./Windows-1252.XYZW.dat...\n";
const std::string kDeuLine = "Detected:      ISO-8859-1 (DEU) with 100.0000%\n";
const std::string kRusLine = "Detected:          KOI8-R (RUS) with  33.4437%\n";
const std::string kXyzwLine = "Detected:    Windows-1252 (XYZW) with   0.0000%\n";

class TopAndInputTest : public CE2eTest {
 protected:
  void SetUp() override {
    CE2eTest::SetUp();
    WriteThreeModels();
    WriteFile("text.txt", kText);
  }
};

struct TopCase {
  std::vector<std::string> Arguments;
  std::string Out;
  int ExitCode;
};

TEST_F(TopAndInputTest, TopPrintsOnlyTheBestLines) {
  const std::vector<TopCase> cases = {
      {{"/detect", "text.txt", "/top", "1"}, kDeuLine, 0},
      {{"/TOP", "2", "/detect", "text.txt"}, kDeuLine + kRusLine, 0},
      {{"/detect", "text.txt", "/top", "3"}, kDeuLine + kRusLine + kXyzwLine, 0},
      {{"/detect", "text.txt", "/top", "99999999999999999999"}, kDeuLine + kRusLine + kXyzwLine, 0},
      {{"/detect", "text.txt", "/top", "0002"}, kDeuLine + kRusLine, 0},
      {{"/detect", "text.txt", "/top", "5", "/top", "1"}, kDeuLine, 0},
      // /top given last without a value is ignored, as any such option.
      {{"/detect", "text.txt", "/top"}, kFoundThree + kDeuLine + kRusLine + kXyzwLine, 0},
      // The failure lines stay.
      {{"/detect", "missing.txt", "/top", "1"}, "File \"missing.txt\" not found.\n", 255},
      {{"/detect", ".", "/top", "1"},
       "Analyzation failed\nAnalyzation failed\nAnalyzation failed\n" + kFallbackLine,
       0},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const ProgramResult result = Run(c.Arguments);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    EXPECT_EQ(result.Err, "");
  }
}

TEST_F(TopAndInputTest, BadTopValuesAreRefused) {
  for (const std::string value : {"0", "-1", "+1", "one", "", "1.5", "1e3", " 1", "1 "}) {
    SCOPED_TRACE("/top \"" + value + "\"");
    const ProgramResult result = Run({"/detect", "text.txt", "/top", value});
    EXPECT_EQ(result.Out,
              "/top needs a whole number of lines, 1 or more, not \"" + value + "\".\n");
    EXPECT_EQ(result.ExitCode, 255);
  }
  // Refused before anything runs, also without a command.
  EXPECT_EQ(Run({"/top", "0"}).ExitCode, 255);
}

TEST_F(TopAndInputTest, StandardInputIsReadLikeAFile) {
  const ProgramResult fromFile = Run({"/detect", "text.txt"});
  ASSERT_EQ(fromFile.Out, kFoundThree + kDeuLine + kRusLine + kXyzwLine);
  const ProgramResult piped = RunWithInput({"/detect", "-"}, kText);
  EXPECT_EQ(piped.Out, fromFile.Out);
  EXPECT_EQ(piped.ExitCode, 0);

  ProgramRun redirected;
  redirected.Arguments = {"/detect", "-", "/top", "1"};
  redirected.WorkingDirectory = Dir;
  redirected.Environment = Utf8Environment();
  redirected.StandardInputFile = PathOf("text.txt");
  EXPECT_EQ(RunProgram(redirected).Out, kDeuLine);

  // Nothing on standard input: the text is empty, every score 0.
  EXPECT_EQ(Run({"/detect", "-", "/top", "1"}).Out, kFallbackLine);
}

TEST_F(TopAndInputTest, StandardInputIsBinarySafeAndTakenWhole) {
  // Bytes of every value, then 3 MiB more than a pipe holds: DEU reads only
  // the a's, so the scores tell whether every byte arrived.
  std::string text;
  for (int byte = 0; byte < 256; ++byte) {
    text.push_back(static_cast<char>(byte));
  }
  text += std::string(3 << 20, 'a');
  WriteFile("big.txt", text);
  const ProgramResult fromFile = Run({"/detect", "big.txt"});
  const ProgramResult piped = RunWithInput({"/detect", "-"}, text);
  EXPECT_EQ(piped.Out, fromFile.Out);
  EXPECT_EQ(piped.ExitCode, 0);
  // A file named "-" is read as ./-.
  WriteFile("-", text);
  EXPECT_EQ(Run({"/detect", "./-"}).Out, fromFile.Out);
}

TEST_F(TopAndInputTest, StandardInputWithoutStatisticsFilesIsNotRead) {
  MakeDirectory("empty");
  ProgramRun run;
  run.Arguments = {"/detect", "-"};
  run.WorkingDirectory = PathOf("empty");
  run.Environment = Utf8Environment();
  run.StandardInput = kText;
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.Out, kNoFiles);
  EXPECT_EQ(result.ExitCode, 0);
}

}  // namespace
}  // namespace e2e
