// /batch and /batch0: many texts in one run, each with its own record.
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// The reports of a.txt and b.txt against the files of WriteThreeModels.
const std::string kDeuFirst =
    "Detected:      ISO-8859-1 (DEU) with 100.0000%\n"
    "Detected:          KOI8-R (RUS) with  33.4437%\n"
    "Detected:    Windows-1252 (XYZW) with   0.0000%\n";
// b.txt scores only on the XYZW model, so the other two get 0.0000% of its score.
const std::string kXyzwFirst =
    "Detected:    Windows-1252 (XYZW) with 100.0000%\n"
    "Detected:      ISO-8859-1 (DEU) with   0.0000%\n"
    "Detected:          KOI8-R (RUS) with   0.0000%\n";

class BatchTest : public CE2eTest {
 protected:
  void SetUp() override {
    CE2eTest::SetUp();
    WriteThreeModels();
  }

  /// The report /detect prints for `text`, without its "Found" and "Using"
  /// lines; a /top among `more` comes later and counts.
  std::string DetectReport(const std::string& text, std::vector<std::string> more = {}) {
    // /top 1000 lets every model appear; because it comes before `more`, any /top given there
    // overrides it.
    std::vector<std::string> arguments = {"/detect", text, "/top", "1000"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments).Out;
  }
};

TEST_F(BatchTest, PrintsARecordPerTextInListOrder) {
  // The last line has no newline and a.txt repeats; both still get records, so a name may appear
  // twice.
  WriteFile("list.txt", "a.txt\nb.txt\n\na.txt");  // empty lines are skipped
  const ProgramResult result = Run({"/batch", "list.txt"});
  EXPECT_EQ(result.Out, "Text: \"a.txt\"\n" + kDeuFirst + "Text: \"b.txt\"\n" + kXyzwFirst +
                            "Text: \"a.txt\"\n" + kDeuFirst);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Err, "");
  // Each record's report is the one /detect gives.
  EXPECT_EQ(DetectReport("a.txt"), kDeuFirst);
  EXPECT_EQ(DetectReport("b.txt"), kXyzwFirst);
}

TEST_F(BatchTest, TakesTopWeightsAndRobustLikeDetect) {
  // Texts in UTF-8 and in UTF-16 (with its byte-order mark) are reported by their form, as
  // /detect reports them.
  WriteFile("c.txt", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBC" "nchen, die Stra\xC3\x9F" "e entlang\n");
  // d.txt starts with FF FE, the little-endian UTF-16 byte-order mark, and each character is
  // followed by a zero byte; the s suffix keeps those NULs in the string.
  WriteFile("d.txt", "\xFF\xFEG\0r\0\xFC\0\xDF\0e\0 \0a\0u\0s\0"s);
  WriteFile("list.txt", "a.txt\nb.txt\nc.txt\nd.txt\n");
  const std::vector<std::vector<std::string>> variants = {
      {"/top", "1"}, {"/weights", "0,1,0"}, {"/robust"}, {"/weights", "0,0,0", "/top", "2"}};
  for (const std::vector<std::string>& more : variants) {
    SCOPED_TRACE(::testing::PrintToString(more));
    // Option names match in any case, as /BATCH shows.
    std::vector<std::string> arguments = {"/BATCH", "list.txt"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.Out, "Text: \"a.txt\"\n" + DetectReport("a.txt", more) + "Text: \"b.txt\"\n" +
                              DetectReport("b.txt", more) + "Text: \"c.txt\"\n" +
                              DetectReport("c.txt", more) + "Text: \"d.txt\"\n" +
                              DetectReport("d.txt", more));
    EXPECT_EQ(result.ExitCode, 0);
  }
  EXPECT_NE(DetectReport("c.txt").find("utf-8 (DEU)"), std::string::npos) << DetectReport("c.txt");
  EXPECT_NE(DetectReport("d.txt").find("utf-16 ("), std::string::npos) << DetectReport("d.txt");
}

TEST_F(BatchTest, EscapesNamesInTheLineFormAndKeepsThemInTheNulForm) {
  // The escaped \\n is a backslash followed by an n, not a newline; C2 85 is the UTF-8 of U+0085,
  // while the lone FF is not UTF-8.
  const std::string odd = "we\"ird\\na\tme\x01\x7F\xFF\xC2\x85.txt";
  WriteFile(odd, "aaaaaaaa");
  WriteFile("line\nbreak.txt", "bbbbbbbb");
  WriteFile("list.txt", odd + "\n");
  const ProgramResult lines = Run({"/batch", "list.txt", "/top", "1"});
  EXPECT_EQ(lines.Out,
            "Text: \"we\\\"ird\\\\na\\tme\\x01\\x7F\\xFF\\u0085.txt\"\n"
            "Detected:      ISO-8859-1 (DEU) with 100.0000%\n");

  // The NUL-separated list lets a name hold a newline, which the line list could not.
  WriteFile("list0.bin", odd + "\0line\nbreak.txt\0"s);
  const ProgramResult nul = Run({"/batch0", "list0.bin", "/top", "1"});
  // In the NUL form a record is the raw name, a NUL, the report and another NUL, with no Text line
  // and no escaping.
  EXPECT_EQ(nul.Out, odd + "\0Detected:      ISO-8859-1 (DEU) with 100.0000%\n\0"s +
                         "line\nbreak.txt\0Detected:    Windows-1252 (XYZW) with 100.0000%\n\0"s);
  EXPECT_EQ(nul.ExitCode, 0);
}

TEST_F(BatchTest, ATextThatFailsGetsItsErrorAndTheRunGoesOn) {
  MakeDirectory("folder");
  // "missing\n.txt" splits into two absent names, and folder exists but cannot be analysed; each
  // gets an error line in place of its report.
  WriteFile("list.txt", "missing\n.txt\nfolder\na.txt\n");
  const ProgramResult result = Run({"/batch", "list.txt", "/top", "1"});
  EXPECT_EQ(result.Out,
            "Text: \"missing\"\nFile \"missing\" not found.\n"
            "Text: \".txt\"\nFile \".txt\" not found.\n"
            "Text: \"folder\"\nAnalyzation failed\n"
            "Text: \"a.txt\"\nDetected:      ISO-8859-1 (DEU) with 100.0000%\n");
  // One failed text makes the exit code 255, even though the last text succeeds.
  EXPECT_EQ(result.ExitCode, 255);

  WriteFile("list0.bin", "missing\0a.txt\0"s);
  EXPECT_EQ(Run({"/batch0", "list0.bin", "/top", "1"}).Out,
            "missing\0File \"missing\" not found.\n\0"
            "a.txt\0Detected:      ISO-8859-1 (DEU) with 100.0000%\n\0"s);
}

TEST_F(BatchTest, ReadsTheListFromStandardInput) {
  // A list name of - reads the list from standard input.
  const ProgramResult result = RunWithInput({"/batch", "-", "/top", "1"}, "b.txt\na.txt\n");
  EXPECT_EQ(result.Out,
            "Text: \"b.txt\"\nDetected:    Windows-1252 (XYZW) with 100.0000%\n"
            "Text: \"a.txt\"\nDetected:      ISO-8859-1 (DEU) with 100.0000%\n");
  EXPECT_EQ(result.ExitCode, 0);
  // An empty list ranks nothing and fails nothing.
  const ProgramResult empty = RunWithInput({"/batch", "-"}, "");
  EXPECT_EQ(empty.Out, "");
  EXPECT_EQ(empty.ExitCode, 0);
}

TEST_F(BatchTest, AListThatCannotBeReadOrNoStatisticsFilesEndTheRun) {
  const ProgramResult missing = Run({"/batch", "missing.txt"});
  EXPECT_EQ(missing.Out, "List \"missing.txt\" cannot be read.\n");
  EXPECT_EQ(missing.ExitCode, 255);

  MakeDirectory("empty");
  // ../a.txt exists, but the empty folder holds no statistics files, so the run stops with
  // kNoFiles before any record.
  WriteFile("empty/list.txt", "../a.txt\n");
  const ProgramResult none = RunIn("empty", {"/batch", "list.txt"});
  EXPECT_EQ(none.Out, kNoFiles);
  EXPECT_EQ(none.ExitCode, 255);
}

TEST_F(BatchTest, ManyTextsComeOutInListOrder) {
  // More texts than are ranked at once, alternating two reports.
  std::string list;
  std::string expected;
  // The reports alternate, so a record printed out of order or paired with the wrong name changes
  // the text.
  for (int i = 0; i < 100; ++i) {
    const std::string name = (i % 2 == 0 ? "a.txt" : "b.txt");
    list += name + "\n";
    expected += "Text: \"" + name + "\"\n" + (i % 2 == 0 ? kDeuFirst : kXyzwFirst);
  }
  WriteFile("list.txt", list);
  EXPECT_EQ(Run({"/batch", "list.txt"}).Out, expected);
}

}  // namespace
}  // namespace e2e
