// /models (statistics folders of one's choice), /list, --version and the
// ways of asking for help.
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// The line that ISO-8859-1.DEU.dat gives for text.txt when it is the top, or only, charset found.
const std::string kDeuLine = "Detected:      ISO-8859-1 (DEU) with 100.0000%\n";

std::string DeuFile() {
  // Two entries, one for 'a' and one for "aa", which is why /list reports 2 entries for this file.
  return StatFile("DEU", 0, {{{{Key('a'), 0.5}}, {{Key('a', 'a'), 0.25}}, {}}});
}
std::string RusFile() {
  // Two entries, 'a' and 'b', so /list shows 2 here too; this file's 50 matches the id /list gives
  // KOI8-R.
  return StatFile("RUS", 50, {{{{Key('a'), 0.25}, {Key('b'), 0.25}}, {}, {}}});
}

class ModelsTest : public CE2eTest {
 protected:
  void SetUp() override {
    CE2eTest::SetUp();
    // "empty" has no statistics file, so naming it with /models must end the run.
    MakeDirectory("mine");
    MakeDirectory("empty");
    WriteFile("mine/ISO-8859-1.DEU.dat", DeuFile());
    // The only file in the shared folder, so /version counts 1 there.
    WriteSharedFile("KOI8-R.RUS.dat", RusFile());
    WriteFile("text.txt", "aaaaaaaa");
  }
};

TEST_F(ModelsTest, FoldersGiveTheirFilesInTheOrderGiven) {
  const ProgramResult both =
      Run({"/detect", "text.txt", "/models", "mine", "/MODELS", SharedFolder()});
  // The "Using" lines follow the order of the /models options, and the second spelling in capitals
  // is accepted as the same option.
  EXPECT_EQ(both.Out,
            "Found 2 dat files...\n"
            "Using mine/ISO-8859-1.DEU.dat...\n"
            "Using " +
                SharedFolder() + "/KOI8-R.RUS.dat...\n" + kDeuLine +
                "Detected:          KOI8-R (RUS) with   1.9231%\n");
  EXPECT_EQ(both.ExitCode, 0);

  // The shared folder alone, although the current directory has a file.
  WriteFile("Windows-1252.XYZW.dat", StatFile("XYZW", 18, {{{{Key('a'), 1.0}}, {}, {}}}));
  // Naming the shared folder alone leaves out the XYZW file just written to the current directory,
  // so only RUS remains and takes the whole 100%.
  const ProgramResult shared = Run({"/detect", "text.txt", "/models", SharedFolder(), "/top", "1"});
  EXPECT_EQ(shared.Out, "Detected:          KOI8-R (RUS) with 100.0000%\n");
  // Without /models the current directory's file hides the shared one.
  EXPECT_EQ(Run({"/detect", "text.txt", "/top", "5"}).Out,
            "Detected:    Windows-1252 (XYZW) with 100.0000%\n");
}

TEST_F(ModelsTest, AFolderWithoutStatisticsFilesEndsTheRun) {
  const ProgramResult result =
      Run({"/detect", "text.txt", "/models", "missing", "/models", "mine", "/models", "empty"});
  EXPECT_EQ(result.Out,
            "Folder \"missing\" not found.\n"
            "No statistics data files found in \"empty\".\n");
  // A bad folder fails the run with 255 instead of going on to detection.
  EXPECT_EQ(result.ExitCode, 255);
  // So does a batch, and a list after the charsets.
  WriteFile("list.txt", "text.txt\n");
  EXPECT_EQ(Run({"/batch", "list.txt", "/models", "empty"}).Out,
            "No statistics data files found in \"empty\".\n");
  // /list prints the charsets first, so the error is searched after a newline rather than at the
  // start of the output.
  const ProgramResult list = Run({"/list", "/models", "missing"});
  EXPECT_NE(list.Out.find("\nFolder \"missing\" not found.\n"), std::string::npos);
  EXPECT_EQ(list.ExitCode, 255);
}

TEST_F(ModelsTest, BatchUsesTheFolders) {
  WriteFile("list.txt", "text.txt\n");
  EXPECT_EQ(Run({"/batch", "list.txt", "/models", "mine", "/top", "1"}).Out,
            "Text: \"text.txt\"\n" + kDeuLine);
}

TEST_F(ModelsTest, ListShowsTheRegistryAndTheFilesDetectWouldUse) {
  const ProgramResult result = Run({"/list"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Err, "");
  const std::string& out = result.Out;
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Charsets: id, name, description, aliases\n");
  EXPECT_NE(out.find("\n0\tISO-8859-1\tLatin-1, West European\tISO 8859-1, Latin-1, Latin1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n50\tKOI8-R\t"), std::string::npos);
  // "CP874" selects Windows-874 (15) only: it is not shown as an alias of 40.
  const size_t dos874 = out.find("\n40\t");
  ASSERT_NE(dos874, std::string::npos);
  // The id 40 line, up to and including its newline, so that only this line is searched for the
  // alias.
  const std::string dos874Line = out.substr(dos874 + 1, out.find('\n', dos874 + 1) - dos874);
  EXPECT_EQ(dos874Line.find("CP874"), std::string::npos) << dos874Line;
  EXPECT_NE(out.find("\nRefused by /charset: utf-8, "), std::string::npos);
  // 60 charsets, one line each.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 60 + 1 + 1 + 1) << out;
  // The current directory has no statistics file: the shared folder's.
  EXPECT_NE(out.find("\nStatistics files: path, charset, language, entries\n" + SharedFolder() +
                     "/KOI8-R.RUS.dat\tKOI8-R\tRUS\t2\n"),
            std::string::npos)
      << out;
  // With a folder of one's own.
  const ProgramResult mine = Run({"/list", "/models", "mine"});
  // The statistics part comes last, so ends_with shows that only the file from "mine" is listed.
  EXPECT_TRUE(
      mine.Out.ends_with("Statistics files: path, charset, language, entries\n"
                         "mine/ISO-8859-1.DEU.dat\tISO-8859-1\tDEU\t2\n"))
      << mine.Out;
  MakeDirectory("nothing");
  // Run from a sibling directory, the relative folder is reported exactly as it was given.
  const ProgramResult none = RunIn("nothing", {"/list", "/models", "../empty"});
  EXPECT_TRUE(none.Out.ends_with("No statistics data files found in \"../empty\".\n"));
}

TEST_F(ModelsTest, VersionNamesTheSharedFolderAndItsFiles) {
  for (const std::string option : {"--version", "/version", "/VERSION"}) {
    SCOPED_TRACE(option);
    const ProgramResult result = Run({option});
    // The version digits may vary; the shared folder's path and its file count must match exactly.
    EXPECT_TRUE(
        std::regex_match(result.Out, std::regex("kestoanalyzer [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                "Shared folder: " +
                                                SharedFolder() + "\nStatistics files there: 1\n")))
        << result.Out;
    EXPECT_EQ(result.ExitCode, 0);
  }
}

TEST_F(ModelsTest, HelpOptionsPrintTheUsageText) {
  // Each help spelling must print the same usage text and succeed.
  for (const std::string option : {"--help", "-h", "/?", "/help"}) {
    SCOPED_TRACE(option);
    const ProgramResult result = Run({option});
    EXPECT_TRUE(IsUsageText(result.Out));
    EXPECT_EQ(result.ExitCode, 0);
  }
}

}  // namespace
}  // namespace e2e
