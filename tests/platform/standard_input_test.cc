// Tests of reading standard input whole: the test's own standard input is
// replaced by a pipe or a file for each case.
#include "platform/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/platform/test_files.h"

namespace {

/// Puts `descriptor` in place of standard input until destroyed.
class CStandardInputAs {
 public:
  // Saved holds a duplicate of the real standard input. dup2 puts `descriptor` in place of
  // descriptor 0, and the original is then closed, since descriptor 0 now refers to the same file;
  // the destructor puts the saved one back.
  explicit CStandardInputAs(int descriptor) : Saved(::dup(STDIN_FILENO)) {
    ::dup2(descriptor, STDIN_FILENO);
    ::close(descriptor);
  }
  ~CStandardInputAs() {
    ::dup2(Saved, STDIN_FILENO);
    ::close(Saved);
  }

 private:
  int Saved;
};

// Returns an empty string on failure, so `ok` is what tells a failure from empty input.
std::string Read(uint64_t limit, bool& ok) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  ok = platform::ReadStandardInput(limit, bytes, size);
  return ok ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

// Gives 256 * repeats bytes, every byte value in turn, zero included.
std::string AllBytesTimes(size_t repeats) {
  std::string text;
  for (size_t r = 0; r < repeats; ++r) {
    for (int byte = 0; byte < 256; ++byte) {
      text.push_back(static_cast<char>(byte));
    }
  }
  return text;
}

TEST(ReadStandardInputTest, ReadsAPipeWholeBeyondItsBuffer) {
  const std::string text = AllBytesTimes(4096);  // 1 MiB, far more than a pipe holds
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // A write bigger than the pipe's buffer blocks until someone reads it, so it runs on its own
  // thread. Closing the write end gives the reader its end of file.
  std::thread writer([&text, end = ends[1]] {
    EXPECT_EQ(::write(end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(end);
  });
  bool ok = false;
  std::string got;
  {
    const CStandardInputAs input(ends[0]);
    got = Read(UINT32_MAX, ok);
  }
  writer.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, text);
}

TEST(ReadStandardInputTest, ReadsARedirectedFileFromWhereItStands) {
  kesto_test::CTempDirectory directory;
  const std::string text = AllBytesTimes(300);
  kesto_test::WriteBytes(directory.Join("text"), std::vector<uint8_t>(text.begin(), text.end()));
  // Skipping 0, 1000 and the whole file, where nothing is left, shows that reading starts at the
  // current offset and not at the start of the file.
  for (const size_t skipped : {size_t{0}, size_t{1000}, text.size()}) {
    const int descriptor = ::open(directory.Join("text").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::lseek(descriptor, static_cast<off_t>(skipped), SEEK_SET),
              static_cast<off_t>(skipped));
    const CStandardInputAs input(descriptor);
    bool ok = false;
    EXPECT_EQ(Read(UINT32_MAX, ok), text.substr(skipped)) << skipped;
    EXPECT_TRUE(ok);
  }
}

TEST(ReadStandardInputTest, RefusesMoreThanTheLimit) {
  kesto_test::CTempDirectory directory;
  kesto_test::WriteBytes(directory.Join("text"), std::vector<uint8_t>(100, 'a'));
  // Exactly 100 bytes: a limit of 99 fails and a limit of 100 succeeds, so the limit counts as
  // allowed.
  for (const uint64_t limit : {uint64_t{99}, uint64_t{100}}) {
    const CStandardInputAs input(::open(directory.Join("text").c_str(), O_RDONLY));
    bool ok = false;
    const std::string got = Read(limit, ok);
    EXPECT_EQ(ok, limit == 100) << limit;
  }
  // Through a pipe, whose size nobody knows beforehand.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Six bytes fit in the pipe's buffer, so writing them before anything reads does not block.
  ASSERT_EQ(::write(ends[1], "abcdef", 6), 6);
  ::close(ends[1]);
  const CStandardInputAs input(ends[0]);
  bool ok = true;
  Read(5, ok);
  EXPECT_FALSE(ok);
}

}  // namespace
