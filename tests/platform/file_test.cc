// Tests of the file services: reading regular files only, and replacing a
// file so that the old version stays whole until the new one is complete.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace {

using kesto_test::CTempDirectory;
using kesto_test::ReadBytes;
using kesto_test::WriteBytes;
using platform::CAtomicFileWriter;
using platform::CInputFile;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// Returns a sorted copy, so a listing compares equal whatever order the directory yields its names
// in; Added depends on that order.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

/// The names of `after` that `before` lacks; both sorted.
Names Added(const Names& before, const Names& after) {
  // std::set_difference needs both ranges sorted and keeps what only `after` holds: before {a, c}
  // and after {a, b, c} give {b}.
  Names added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  return added;
}

/// Runs `body` in a child process, which ends with status 0 after it; returns
/// the child's wait status.
int StatusOfChild(const std::function<void()>& body) {
  // The child calls _exit(0) after `body` rather than returning, so it never goes on to run the
  // rest of the test program; a signal or an _exit inside `body` shows in the status instead.
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  // waitpid blocks until the child ends; the raw status is read with WIFSIGNALED, WTERMSIG,
  // WIFEXITED and WEXITSTATUS.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class FileTest : public testing::Test {
 protected:
  // At gives the narrow path for POSIX calls and the helpers; Path gives the UTF-16 form the
  // classes under test take. Both name the same entry.
  std::string At(const char* name) const { return Directory.Join(name); }
  std::u16string Path(const char* name) const { return Directory.Join16(name); }
  Names Listing() const { return Sorted(kesto_test::NamesIn(Directory.Path())); }

  // gtest builds a new fixture for each test, so every test starts in its own temporary directory.
  CTempDirectory Directory;
};

// ---- CInputFile ----

TEST_F(FileTest, ReadsAFileInPiecesUpToItsEnd) {
  WriteBytes(At("data.bin"), {1, 2, 3, 4, 5, 0, 7});
  CInputFile file;
  ASSERT_TRUE(file.Open(Path("data.bin")));
  EXPECT_EQ(file.Size(), 7u);
  uint8_t buffer[16] = {};
  // Preset to 99 so the test can see that Read overwrites it.
  size_t got = 99;
  ASSERT_TRUE(file.Read(buffer, 3, got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{1, 2, 3}));
  // Asking for 16 bytes with 4 left is a short read, and it still succeeds.
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));  // more than is left
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{4, 5, 0, 7}));
  // The end of the file reads as success with 0 bytes, which keeps it apart from a failure,
  // reported as false.
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));  // at the end
  EXPECT_EQ(got, 0u);
}

// Refuse rejects a link even when it leads to a regular file; Follow still refuses a target that
// is missing, a directory or a FIFO.
TEST_F(FileTest, OpensOnlyExistingRegularFiles) {
  WriteBytes(At("file"), {1});
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("file", At("link").c_str()), 0);
  ASSERT_EQ(::symlink("missing", At("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("folder", At("folderlink").c_str()), 0);
  struct Case {
    const char* Name;
    CInputFile::Links Links;
    bool Opens;
  } const cases[] = {
      {"file", CInputFile::Links::Follow, true},
      {"file", CInputFile::Links::Refuse, true},
      {"link", CInputFile::Links::Follow, true},
      {"link", CInputFile::Links::Refuse, false},
      {"dangling", CInputFile::Links::Follow, false},
      {"dangling", CInputFile::Links::Refuse, false},
      {"folderlink", CInputFile::Links::Follow, false},
      {"missing", CInputFile::Links::Follow, false},
      {"folder", CInputFile::Links::Follow, false},
      {"fifo", CInputFile::Links::Follow, false},
  };
  // Built before the loop so that it covers every Open, the FIFO's among them.
  const kesto_test::CWatchdog watchdog(30);  // opening the FIFO must not block
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name
                                    << (c.Links == CInputFile::Links::Follow ? " following links"
                                                                             : " refusing links"));
    CInputFile file;
    EXPECT_EQ(file.Open(Path(c.Name), c.Links), c.Opens);
  }
}

TEST_F(FileTest, AClosedFileReadsNothing) {
  WriteBytes(At("data.bin"), {1, 2, 3});
  CInputFile file;
  uint8_t buffer[4];
  size_t got = 0;
  EXPECT_FALSE(file.Read(buffer, sizeof buffer, got));  // never opened
  ASSERT_TRUE(file.Open(Path("data.bin")));
  file.Close();
  EXPECT_FALSE(file.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file.Size(), 0u);
  // A failed open leaves the file closed, even after a successful one.
  ASSERT_TRUE(file.Open(Path("data.bin")));
  // A failed Open after a successful one must also drop the file opened first, so the Read below
  // fails instead of reading data.bin.
  EXPECT_FALSE(file.Open(Path("missing")));
  EXPECT_FALSE(file.Read(buffer, sizeof buffer, got));
}

// ---- CAtomicFileWriter ----

TEST_F(FileTest, ACommittedWriteCreatesOrReplacesTheTarget) {
  // The sizes are 3 bytes, 100000 bytes and none. For the empty content both writes have length 0,
  // so zero-length writes and an empty commit must succeed. Each round replaces the file the round
  // before left.
  for (const Bytes& content : {Bytes{1, 2, 3}, Bytes(100000, 9), Bytes{}}) {
    SCOPED_TRACE(content.size());
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(Path("model.dat")));
    const size_t half = content.size() / 2;
    ASSERT_TRUE(writer.Write(content.data(), half));
    ASSERT_TRUE(writer.Write(content.data() + half, content.size() - half));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(At("model.dat")), content);
    // Only the target remains: Commit takes the temporary file's place by renaming it.
    EXPECT_EQ(Listing(), Names{"model.dat"});
  }
}

TEST_F(FileTest, TheTargetStaysWholeUntilTheCommit) {
  WriteBytes(At("model.dat"), {7, 7, 7});
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Create(Path("model.dat")));
  ASSERT_TRUE(writer.Write("new", 3));
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{7, 7, 7}));
  // The new content waits beside the target under a name that never looks
  // like a statistics file.
  const Names names = Listing();
  ASSERT_EQ(names.size(), 2u);
  // With exactly two entries, whichever is not the target is the temporary file.
  const std::string& temporary = names[0] == "model.dat" ? names[1] : names[0];
  EXPECT_FALSE(temporary.ends_with(".dat")) << temporary;
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Listing(), Names{"model.dat"});
}

TEST_F(FileTest, AWriterGivenUpRemovesItsTemporaryFile) {
  WriteBytes(At("model.dat"), {7, 7, 7});
  {
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(Path("model.dat")));
    ASSERT_TRUE(writer.Write("new", 3));
  }
  // The writer was destroyed without Commit, so the old bytes stay and its temporary file is gone.
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{7, 7, 7}));
  EXPECT_EQ(Listing(), Names{"model.dat"});
  {
    // Created again for another target: the first temporary file goes.
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(Path("first.dat")));
    // A second Create drops the first temporary file; first.dat is never made, because nothing was
    // committed for it.
    ASSERT_TRUE(writer.Create(Path("second.dat")));
    ASSERT_TRUE(writer.Write("2", 1));
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_EQ(Listing(), (Names{"model.dat", "second.dat"}));
}

TEST_F(FileTest, AFailingWriteFailsTheCommitAndKeepsTheTarget) {
  WriteBytes(At("model.dat"), {7, 7, 7});
  const Bytes content(20000, 1);
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Create(Path("model.dat")));
  {
    // Inside this block a file-size limit of 4096 makes the 20000-byte write fail. The limit ends
    // with the block, but the next Write fails anyway, because the writer keeps its failure.
    const kesto_test::CFileSizeLimit limit(4096);
    EXPECT_FALSE(writer.Write(content.data(), content.size()));
  }
  EXPECT_FALSE(writer.Write("x", 1));  // once failed, always failed
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{7, 7, 7}));
  EXPECT_EQ(Listing(), Names{"model.dat"});
}

TEST_F(FileTest, AWriterThatCannotStartOrFinishReportsIt) {
  {
    // Without Create there is nothing to write to or to rename.
    CAtomicFileWriter writer;  // never created
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Commit());
  }
  {
    CAtomicFileWriter writer;
    // The temporary file goes beside the target, so a missing parent directory makes Create itself
    // fail.
    EXPECT_FALSE(writer.Create(Path("missing/model.dat")));
    EXPECT_FALSE(writer.Commit());
  }
  {
    // A directory in the way of the rename.
    ASSERT_EQ(::mkdir(At("taken.dat").c_str(), 0700), 0);
    CAtomicFileWriter writer;
    // Create succeeds here; only the rename onto the directory fails, at Commit.
    ASSERT_TRUE(writer.Create(Path("taken.dat")));
    ASSERT_TRUE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Commit());
  }
  // All three writers are gone and no temporary file is left, not even the one whose Commit
  // failed.
  EXPECT_EQ(Listing(), Names{"taken.dat"});
}

// The target's name is 255 bytes, the usual name limit. A temporary name built from the target's
// name plus a prefix and a suffix would not fit, yet Create must still succeed.
TEST_F(FileTest, ATargetWithTheLongestNameCanBeReplaced) {
  // The temporary file's name must fit the file system's limit too.
  const std::string name = std::string(255 - 4, 'n') + ".dat";
  WriteBytes(At(name.c_str()), {7});
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Create(Path(name.c_str())));
  ASSERT_TRUE(writer.Write("new", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadBytes(At(name.c_str())), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Listing(), Names{name});
}

// Each writer has its own temporary file. Both commits succeed, and the later one decides what the
// target holds.
TEST_F(FileTest, TwoWritersOfOneTargetDoNotMeet) {
  CAtomicFileWriter first;
  CAtomicFileWriter second;
  ASSERT_TRUE(first.Create(Path("model.dat")));
  ASSERT_TRUE(second.Create(Path("model.dat")));
  ASSERT_TRUE(first.Write("first", 5));
  ASSERT_TRUE(second.Write("second", 6));
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{'f', 'i', 'r', 's', 't'}));
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{'s', 'e', 'c', 'o', 'n', 'd'}));
  EXPECT_EQ(Listing(), Names{"model.dat"});
}

TEST_F(FileTest, TemporaryNamesAreRandomSoPlantedFilesCannotBlockAWrite) {
  // Every name of the form a writer of this process once took: the process id
  // and a count from 0 to 99.
  for (int n = 0; n < 100; ++n) {
    // Plants every name `.model.dat.<pid>-<n>.tmp` for n from 0 to 99, before either writer
    // starts.
    const std::string name =
        ".model.dat." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    WriteBytes(At(name.c_str()), {});
  }
  const Names planted = Listing();
  CAtomicFileWriter first;
  CAtomicFileWriter second;
  ASSERT_TRUE(first.Create(Path("model.dat")));
  ASSERT_TRUE(second.Create(Path("model.dat")));
  // Comparing with the planted listing leaves exactly the writers' two new temporary files.
  const Names temporary = Added(planted, Listing());
  ASSERT_EQ(temporary.size(), 2u);
  // Sixteen characters from a-z and 2-7, the base32 alphabet, between the target's name and
  // ".tmp".
  const std::regex random(R"(\.model\.dat\.[a-z2-7]{16}\.tmp)");
  for (const std::string& name : temporary) {
    EXPECT_TRUE(std::regex_match(name, random)) << name;
  }
  EXPECT_NE(temporary[0], temporary[1]);
  ASSERT_TRUE(first.Write("1", 1));
  ASSERT_TRUE(second.Write("2", 1));
  ASSERT_TRUE(first.Commit());
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadBytes(At("model.dat")), Bytes{'2'});
  // Both temporary files are gone after the commits, and the planted files are untouched.
  EXPECT_EQ(Added(planted, Listing()), Names{"model.dat"});
}

TEST_F(FileTest, ASignalThatEndsTheProcessRemovesTheTemporaryFile) {
  WriteBytes(At("model.dat"), {7});
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGXFSZ}) {
    SCOPED_TRACE(signal);
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // A signal the test runner set to be ignored would not end the child, so this loop skips it.
    if (current.sa_handler == SIG_IGN) {
      continue;  // ignored by whoever started the tests: see the next case
    }
    // Exit 3 means the writer could not be set up; exit 4 means raise returned and the signal did
    // not end the child.
    const int status = StatusOfChild([&] {
      CAtomicFileWriter writer;
      if (!writer.Create(Path("model.dat")) || !writer.Write("new", 3)) {
        ::_exit(3);
      }
      ::raise(signal);
      ::_exit(4);
    });
    // The child must still die by the very signal it raised, with its temporary file removed and
    // the target unchanged.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(Listing(), Names{"model.dat"});
    EXPECT_EQ(ReadBytes(At("model.dat")), Bytes{7});
  }
  // A signal the process ignores stays ignored: the write goes on.
  const int status = StatusOfChild([&] {
    ::signal(SIGUSR2, SIG_IGN);
    // SIGUSR2 was set to be ignored before Create, so raising it does nothing and the child
    // commits, then exits 0 through StatusOfChild.
    CAtomicFileWriter writer;
    const bool created = writer.Create(Path("model.dat"));
    ::raise(SIGUSR2);
    if (!created || !writer.Write("new", 3) || !writer.Commit()) {
      ::_exit(3);
    }
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Listing(), Names{"model.dat"});
}

// A replacement keeps the target's mode, 0444 and 0000 included; rename needs write permission on
// the directory, not on the file.
TEST_F(FileTest, AReplacedFileKeepsItsModeAndOwner) {
  for (const mode_t mode : {0600, 0640, 0444, 0755, 0000}) {
    SCOPED_TRACE(mode);
    WriteBytes(At("model.dat"), {7});
    ASSERT_EQ(::chmod(At("model.dat").c_str(), mode), 0);
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(Path("model.dat")));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());
    struct stat info {};
    ASSERT_EQ(::stat(At("model.dat").c_str(), &info), 0);
    // The mask 07777 keeps the permission and set-id bits and drops the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes(At("model.dat")), (Bytes{'n', 'e', 'w'}));
  }
  // A new file: 0666 less the umask, as any file the process creates.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  {
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(Path("fresh.dat")));
    ASSERT_TRUE(writer.Commit());
  }
  struct stat fresh {};
  ASSERT_EQ(::stat(At("fresh.dat").c_str(), &fresh), 0);
  // For example, a umask of 022 gives 0666 & ~022 = 0644.
  EXPECT_EQ(fresh.st_mode & 07777, 0666 & ~mask);

  // Only root can hand a file to another owner.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "not running as root: the owner of a file cannot be given away";
  }
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(At("model.dat").c_str(), kNobody, kNobody), 0);
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Create(Path("model.dat")));
  // Committed with no Write, this leaves an empty model.dat that keeps the owner set above and
  // mode 0000, the last mode the loop gave it.
  ASSERT_TRUE(writer.Commit());
  struct stat info {};
  ASSERT_EQ(::stat(At("model.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0000u);
}

TEST_F(FileTest, AnUnwritableDirectoryCannotTakeTheTemporaryFile) {
  // Root writes into a directory whatever its permissions, so this case could not fail for root.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root: directory permissions do not stop root from writing "
                    "(the size-limit test covers the failing write)";
  }
  ASSERT_EQ(::mkdir(At("locked").c_str(), 0700), 0);
  WriteBytes(At("locked/model.dat"), {7});
  // Mode 0555 takes away write permission on the directory, so Create cannot add the temporary
  // file beside the target.
  ASSERT_EQ(::chmod(At("locked").c_str(), 0555), 0);
  CAtomicFileWriter writer;
  EXPECT_FALSE(writer.Create(Path("locked/model.dat")));
  EXPECT_EQ(ReadBytes(At("locked/model.dat")), Bytes{7});
}

}  // namespace
