// /compile and the model image: a detect that uses the image reports exactly
// what reading the statistics files reports, and an image that no longer
// matches its folder, is damaged or cannot be written changes nothing but
// the compile's own message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kImage = "models.image";

// Fixture for the image tests. Every test starts from a directory holding the three models, a
// statistics file with extreme values, a long text, a batch list and a directory whose name looks
// like a text. This lets the same detects cover ordinary, extreme and failing inputs.
class ImageTest : public CE2eTest {
 protected:
  void SetUp() override {
    // The base class is set up before any file is written into the directory.
    CE2eTest::SetUp();
    WriteThreeModels();
    // Values no sample gives, and a key repeated (the later counts).
    WriteFile("NeXT.ODD.dat",
              StatFile("ODD", 41,
                       {{{{Key('a'), kNaN}, {Key('b'), -0.5}},
                         {{Key('a', 'a'), kInf}, {Key('a', 'b'), 1e-310}},
                         {{Key('a', 'a', 'a'), 0.5}, {Key('a', 'a', 'a'), 0.75}}}}));
    // 400 copies of a 22-character phrase give 8800 bytes made only of 'a', 'b' and spaces.
    // Consecutive copies join without a separator.
    std::string prose;
    for (int i = 0; i < 400; ++i) {
      prose += "abba baab aaab bbba ab";
    }
    WriteFile("prose.txt", prose);
    // A name no file has sits between the others, so batch output also covers an entry that fails.
    WriteFile("list.txt", "a.txt\nprose.txt\nmissing.txt\nb.txt\n");
    MakeDirectory("folder.txt");  // a text that cannot be read
  }

  /// Lets every user read the directory and its files, and no one but root write them.
  void ShareReadOnly() {
    // Only the directory and its top-level entries are changed, because the iteration does not
    // recurse. A test may narrow one file further after this call.
    fs::permissions(Dir, fs::perms(0755));
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir)) {
      fs::permissions(entry.path(), fs::perms(0644));
    }
  }

  /// A run of the program in the directory as the unprivileged user.
  ProgramRun AsNobody(std::vector<std::string> arguments) {
    // The returned run can be reused: a caller changes only Arguments and runs it again through
    // RunProgram.
    ProgramRun run;
    run.Arguments = std::move(arguments);
    run.WorkingDirectory = Dir;
    run.Environment = Utf8Environment();
    run.User = kNobody;
    return run;
  }

  /// The outputs of detects of every kind over the current directory's files.
  std::vector<ProgramResult> Detects() {
    // The commands and their order are fixed, because ExpectSame pairs results by position. Both
    // sides of a comparison must come from this same list over the same files. The list includes
    // extreme weights, an explicit models folder, a directory given as a text, a file that may be
    // absent, and batches with and without /robust.
    std::vector<ProgramResult> results;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/detect", "a.txt"},
                                               {"/detect", "b.txt", "/top", "2"},
                                               {"/detect", "prose.txt", "/weights", "1,1e300,-3"},
                                               {"/detect", "prose.txt", "/models", "."},
                                               {"/detect", "prose.txt", "/robust"},
                                               {"/detect", "a.txt", "/robust", "/top", "3"},
                                               {"/detect", "folder.txt", "/robust"},
                                               {"/detect", "tiny.txt"},
                                               {"/detect", "missing.txt"},
                                               {"/detect", "folder.txt"},
                                               {"/batch", "list.txt"},
                                               {"/batch", "list.txt", "/robust"}}) {
      results.push_back(Run(arguments));
    }
    // The stdin detect comes last, at index 12, after the twelve commands above.
    results.push_back(RunWithInput({"/detect", "-"}, "abababab"));
    return results;
  }

  static void ExpectSame(const std::vector<ProgramResult>& got,
                         const std::vector<ProgramResult>& expected) {
    // ASSERT stops the comparison on a size mismatch before any index goes out of range.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Out, expected[i].Out) << i;
      // Only the new run must have an empty stderr. The index in each message names the failing
      // command; for example, 12 is the stdin detect.
      EXPECT_EQ(got[i].Err, "") << i;
      EXPECT_EQ(got[i].ExitCode, expected[i].ExitCode) << i;
    }
  }

  // Checks only the test directory, not the shared folder.
  bool HasImage() const { return fs::exists(PathOf(kImage)); }
};

TEST_F(ImageTest, ADetectThroughTheImageReportsWhatReadingTheFilesReports) {
  // tiny.txt exists before the baseline, so both Detects runs see the same files.
  WriteFile("tiny.txt", "abc");
  const std::vector<ProgramResult> withoutImage = Detects();
  const ProgramResult compiled = Run({"/COMPILE", "."});
  // "4 dat files" means the three models plus NeXT.ODD.dat. The upper-case switch is accepted.
  EXPECT_EQ(compiled.Out, "Compiled 4 dat files into \"./models.image\".\n");
  EXPECT_EQ(compiled.ExitCode, 0);
  // Stops here if compiling left no image, since the comparisons below would prove nothing.
  ASSERT_TRUE(HasImage());
  ExpectSame(Detects(), withoutImage);
  // Compiling again replaces the image; the reports stay the same.
  EXPECT_EQ(Run({"/compile", Dir}).ExitCode, 0);
  ExpectSame(Detects(), withoutImage);

  // The image is what the detect reads: a file rewritten behind its back with
  // its size and modification time kept still ranks as it was compiled.
  const std::string detect = Run({"/detect", "a.txt"}).Out;
  // These outputs are captured while the image is present and still matches the files.
  const std::string batch = Run({"/batch", "list.txt"}).Out;
  const std::string robust = Run({"/detect", "a.txt", "/robust"}).Out;
  const std::string robustBatch = Run({"/batch", "list.txt", "/robust"}).Out;
  struct stat before {};
  ASSERT_EQ(::stat(PathOf("Windows-1252.XYZW.dat").c_str(), &before), 0);
  WriteFile("Windows-1252.XYZW.dat", StatFile("XYZW", 18, {{{{Key('a'), 9.0}}, {}, {}}}));
  // Restoring the saved access and modification times hides the rewrite from any check based on
  // timestamps.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, PathOf("Windows-1252.XYZW.dat").c_str(), times, 0), 0);
  EXPECT_EQ(Run({"/detect", "a.txt"}).Out, detect);
  EXPECT_EQ(Run({"/batch", "list.txt"}).Out, batch);
  EXPECT_EQ(Run({"/detect", "a.txt", "/robust"}).Out, robust);
  EXPECT_EQ(Run({"/batch", "list.txt", "/robust"}).Out, robustBatch);
  // Without the image the rewritten file is read, so every output must now differ. This shows the
  // equal outputs above came from the image.
  fs::remove(PathOf(kImage));
  EXPECT_NE(Run({"/detect", "a.txt"}).Out, detect);
  EXPECT_NE(Run({"/batch", "list.txt"}).Out, batch);
  EXPECT_NE(Run({"/detect", "a.txt", "/robust"}).Out, robust);
  EXPECT_NE(Run({"/batch", "list.txt", "/robust"}).Out, robustBatch);
}

TEST_F(ImageTest, TheSharedFolderIsReadThroughItsImage) {
  for (const std::string name :
       {"ISO-8859-1.DEU.dat", "KOI8-R.RUS.dat", "Windows-1252.XYZW.dat", "NeXT.ODD.dat"}) {
    // Each model is copied to the shared folder and removed here, so only the shared folder
    // supplies statistics.
    WriteSharedFile(name, ReadFile(name));
    fs::remove(PathOf(name));
  }
  // The baseline is taken before the shared folder has an image.
  const ProgramResult before = Run({"/detect", "prose.txt"});
  ASSERT_EQ(Run({"/compile", SharedFolder()}).ExitCode, 0);
  ASSERT_TRUE(fs::exists(SharedFolder() + "/" + kImage));
  const ProgramResult after = Run({"/detect", "prose.txt"});
  EXPECT_EQ(after.Out, before.Out);
  // The prefix shows four files were found and that the shared folder, not the working directory,
  // was used.
  EXPECT_TRUE(after.Out.starts_with("Found 4 dat files...\nUsing " + SharedFolder())) << after.Out;
  fs::remove(SharedFolder() + "/" + kImage);
}

TEST_F(ImageTest, AnImageThatNoLongerMatchesOrIsDamagedIsIgnored) {
  WriteFile("tiny.txt", "abc");
  ASSERT_EQ(Run({"/compile", "."}).ExitCode, 0);
  // One copy of a fresh image serves every case that damages the image. The loop recompiles before
  // each case.
  const std::string image = ReadFile(kImage);
  struct Case {
    const char* What;
    std::function<void()> Change;
  };
  const std::vector<Case> cases = {
      {"a file rewritten with new values, same size",
       [&] {
         WriteFile("KOI8-R.RUS.dat",
                   StatFile("RUS", 50, {{{{Key('a'), 0.75}}, {{Key('a', 'a'), 0.125}}, {}}}));
       }},
      {"a file added",
       [&] {
         WriteFile("MacCyrillic.UKR.dat", StatFile("UKR", 44, {{{{Key('b'), 3.0}}, {}, {}}}));
       }},
      {"a file removed", [&] { fs::remove(PathOf("Windows-1252.XYZW.dat")); }},
      {"the image cut short", [&] { WriteFile(kImage, image.substr(0, image.size() / 2)); }},
      {"the image cut in its header", [&] { WriteFile(kImage, image.substr(0, 21)); }},
      {"the image of another version",
       [&] {
         std::string other = image;
         other[4] = 2;
         WriteFile(kImage, other);
       }},
      {"the image empty", [&] { WriteFile(kImage, ""); }},
      {"the image a directory",
       [&] {
         fs::remove(PathOf(kImage));
         MakeDirectory(kImage);
       }},
  };
  // Each iteration restores the three models, removes any image and the added UKR file, then
  // recompiles. This way one case's change cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The original files and a fresh image, then the change.
    WriteThreeModels();
    // remove_all also clears the image when an earlier case left it as a directory.
    fs::remove_all(PathOf(kImage));
    fs::remove(PathOf("MacCyrillic.UKR.dat"));
    ASSERT_EQ(Run({"/compile", "."}).ExitCode, 0);
    c.Change();
    // What the changed folder reports without any image.
    fs::rename(PathOf(kImage), PathOf("aside"));
    const std::vector<ProgramResult> expected = Detects();
    fs::rename(PathOf("aside"), PathOf(kImage));
    ExpectSame(Detects(), expected);
  }
}

TEST_F(ImageTest, AFileItsUserMayNotReadIsLeftOutAsWithoutTheImage) {
  // Running as another user needs root, so without it the test is skipped rather than failed.
  if (!CanRunAsAnotherUser()) {
    GTEST_SKIP() << "needs root to run the program as another user";
  }
  // Compiling before ShareReadOnly means the new image also gets mode 0644 and is readable by the
  // unprivileged user.
  ASSERT_EQ(Run({"/compile", "."}).ExitCode, 0);
  ShareReadOnly();
  // A change of mode keeps the modification time: the image still matches.
  fs::permissions(PathOf("KOI8-R.RUS.dat"), fs::perms::none);
  const ProgramRun run = AsNobody({"/detect", "a.txt"});
  const ProgramResult withImage = RunProgram(run);
  fs::remove(PathOf(kImage));
  // The same run, now without the image, gives the reference output.
  const ProgramResult withoutImage = RunProgram(run);
  EXPECT_EQ(withImage.Out, withoutImage.Out);
  // Three of the four dat files remain readable to that user.
  EXPECT_TRUE(withImage.Out.starts_with("Found 3 dat files...\n")) << withImage.Out;
}

TEST_F(ImageTest, ACompileThatCannotWriteFailsClearlyAndDetectGoesOn) {
  WriteFile("tiny.txt", "abc");
  // The reference is taken before any compile attempt, so neither failure below may change a
  // detect.
  const std::vector<ProgramResult> expected = Detects();
  // A directory where the image would go.
  MakeDirectory(kImage);
  const ProgramResult blocked = Run({"/compile", "."});
  EXPECT_EQ(blocked.Out,
            "Error writing image \"./models.image\"; any previous image is unchanged.\n");
  // Both write failures exit with 255 and change only the compile's own message.
  EXPECT_EQ(blocked.ExitCode, 255);
  ExpectSame(Detects(), expected);
  // The blocking directory goes, so the next step fails only for lack of write permission.
  fs::remove(PathOf(kImage));

  // A folder its user may not write.
  if (CanRunAsAnotherUser()) {
    // The directory becomes 0755, so the unprivileged user cannot create the image in it.
    ShareReadOnly();
    ProgramRun run = AsNobody({"/compile", "."});
    const ProgramResult readOnly = RunProgram(run);
    EXPECT_EQ(readOnly.Out,
              "Error writing image \"./models.image\"; any previous image is unchanged.\n");
    EXPECT_EQ(readOnly.ExitCode, 255);
    EXPECT_FALSE(HasImage());
    run.Arguments = {"/detect", "a.txt"};
    // expected[0] is the plain detect of a.txt.
    EXPECT_EQ(RunProgram(run).Out, expected[0].Out);
  }

  const ProgramResult missing = Run({"/compile", "missing"});
  EXPECT_EQ(missing.Out, "Folder \"missing\" not found.\n");
  EXPECT_EQ(missing.ExitCode, 255);
  MakeDirectory("empty");
  const ProgramResult empty = Run({"/compile", "empty"});
  EXPECT_EQ(empty.Out, "No statistics data files found in \"empty\".\n");
  EXPECT_EQ(empty.ExitCode, 255);
  // An empty folder gets no image.
  EXPECT_FALSE(fs::exists(PathOf("empty/" + kImage)));
}

#ifdef KESTO_TEST_MODELS_DIR
TEST_F(ImageTest, TheShippedModelsReportTheSameWithAndWithoutTheirImage) {
  // The test is skipped when the shipped models directory does not exist.
  if (!fs::exists(KESTO_TEST_MODELS_DIR)) {
    GTEST_SKIP() << "no shipped statistics files built";
  }
  MakeDirectory("models");
  for (const fs::directory_entry& entry : fs::directory_iterator(KESTO_TEST_MODELS_DIR)) {
    // Only .dat files are copied, so the compile sees the statistics alone.
    if (entry.path().extension() == ".dat") {
      fs::copy_file(entry.path(), PathOf("models/" + entry.path().filename().string()));
    }
  }
  // The sample letter, and German and Russian-looking bytes of a few sizes.
  fs::copy_file(std::string(KESTO_SOURCE_DIR) + "/data/samples/letter-deu-iso-8859-1.txt",
                PathOf("letter.txt"));
  std::string german;
  std::string cyrillic;
  // 3000 repetitions make long texts. short.txt later takes only their first 40 bytes.
  for (int i = 0; i < 3000; ++i) {
    german +=
        "Gr\xFC\xDF"
        "e aus der Stra\xDF"
        "e, sch\xF6ne W\xFCrze. ";
    cyrillic += "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! ";
  }
  WriteFile("german.txt", german);
  WriteFile("cyrillic.txt", cyrillic);
  WriteFile("short.txt", german.substr(0, 40));
  const std::vector<std::vector<std::string>> detects = {
      {"/detect", "letter.txt", "/models", "models"},
      {"/detect", "german.txt", "/models", "models"},
      {"/detect", "cyrillic.txt", "/models", "models", "/top", "3"},
      {"/detect", "short.txt", "/models", "models"},
      {"/batch", "list.txt", "/models", "models", "/top", "2"},
      {"/detect", "letter.txt", "/models", "models", "/robust"},
      {"/detect", "cyrillic.txt", "/models", "models", "/robust", "/top", "3"},
      {"/batch", "list.txt", "/models", "models", "/robust", "/top", "2"},
  };
  // This replaces the fixture's list. It is written before any run, so both batches read it.
  WriteFile("list.txt", "letter.txt\ngerman.txt\ncyrillic.txt\nshort.txt\n");
  std::vector<ProgramResult> expected;
  for (const std::vector<std::string>& arguments : detects) {
    expected.push_back(Run(arguments));
  }
  // Compiling only now means every expected result above was read without an image.
  const ProgramResult compiled = Run({"/compile", "models"});
  EXPECT_EQ(compiled.ExitCode, 0) << compiled.Out;
  ASSERT_TRUE(fs::exists(PathOf("models/" + kImage)));
  for (size_t i = 0; i < detects.size(); ++i) {
    const ProgramResult got = Run(detects[i]);
    // detects[i][1] labels a failure with the text's name, or with list.txt for a batch.
    EXPECT_EQ(got.Out, expected[i].Out) << detects[i][1];
    EXPECT_EQ(got.ExitCode, expected[i].ExitCode) << detects[i][1];
  }
}
#endif

}  // namespace
}  // namespace e2e
