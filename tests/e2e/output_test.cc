// Standard output that cannot be written: a full device, a pipe whose reader
// has gone. The program never dies of it nor reports success; a collect still
// writes its statistics file.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

using Output = ProgramRun::Output;

const std::string kName = "ISO-8859-15.ENG.dat";
const std::string kSample = "abababab";

struct OutputCase {
  std::string Name;
  std::vector<std::string> Arguments;
  Output To;
  bool FileBefore;  // a statistics file is there when the run starts
  bool WritesFile;  // the run must write it
};

TEST_F(CE2eTest, OutputThatCannotBeWrittenFailsTheRunButNeverCostsTheFile) {
  WriteFile("t.txt", kSample);
  const std::string collected = [&] {
    EXPECT_EQ(Run({"/collect", "t.txt"}).ExitCode, 0);
    return ReadFile(kName);
  }();
  const std::vector<OutputCase> cases = {
      {"collect to a closed pipe", {"/collect", "t.txt"}, Output::ClosedPipe, false, true},
      {"collect to a full device", {"/collect", "t.txt"}, Output::DevFull, false, true},
      {"detect to a closed pipe", {"/detect", "t.txt"}, Output::ClosedPipe, true, false},
      {"detect to a full device", {"/detect", "t.txt"}, Output::DevFull, true, false},
      {"detect without files to a closed pipe",
       {"/detect", "t.txt"},
       Output::ClosedPipe,
       false,
       false},
      {"usage to a full device", {}, Output::DevFull, false, false},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(PathOf(kName));
    if (c.FileBefore) {
      WriteFile(kName, collected);
    }
    const FileTree before = Snapshot();
    ProgramRun run;
    run.Arguments = c.Arguments;
    run.WorkingDirectory = Dir;
    run.Environment = Utf8Environment();
    run.StandardOutput = c.To;
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.Signal, 0);
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_EQ(result.Err, "");
    if (c.WritesFile) {
      FileTree expected = before;
      expected[kName] = collected;
      EXPECT_EQ(Snapshot(), expected) << Describe(Snapshot());
    } else {
      EXPECT_EQ(Snapshot(), before) << Describe(Snapshot());
    }
  }
}

}  // namespace
}  // namespace e2e
