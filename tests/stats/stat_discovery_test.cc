// Tests of finding the statistics files of a directory.
#include "stats/stat_discovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "stats/stat_file.h"
#include "stats/statistics.h"
#include "tests/platform/test_files.h"

namespace {

using kesto_test::CTempDirectory;
using kesto_test::Widen;
using kesto_test::WriteBytes;

// The header of a statistics file; the byte 14 after the magic is what LoadStatistics reports as
// CharsetId below.
const std::vector<uint8_t> kStatHeader = {'S', 'T', 'A', 'T', 'E', 'N', 'G', 0,
                                          14,  0,   0,   0,   0,   0,   0,   0};

/// The list's paths as strings.
std::vector<std::u16string> Strings(const CPathList& list) {
  const std::vector<std::u16string_view> views = list.Views();
  return {views.begin(), views.end()};
}

class StatDiscoveryTest : public testing::Test {
 protected:
  // At gives the byte path for the POSIX calls; Listed gives the UTF-16 path in the form the
  // search returns.
  std::string At(const char* name) const { return Directory.Join(name); }
  std::u16string Listed(const char* name) const { return Directory.Join16(name); }

  CTempDirectory Directory;
};

TEST_F(StatDiscoveryTest, ListsOnlyRegularDatFilesWithTheMagicInNameOrder) {
  WriteBytes(At("a.dat"), kStatHeader);
  WriteBytes(At("B.DAT"), kStatHeader);
  WriteBytes(At("stat.DaT"), kStatHeader);
  WriteBytes(At("c.dat"), {'S', 'T', 'A', 'T'});  // 4 bytes are enough
  ASSERT_EQ(::mkdir(At("x.dat").c_str(), 0700), 0);
  WriteBytes(At("x.dat/inner.dat"), kStatHeader);  // not searched: one level only
  ASSERT_EQ(::symlink("a.dat", At("link.dat").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.dat", At("dangling.dat").c_str()), 0);
  ASSERT_EQ(::symlink("x.dat", At("folderlink.dat").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("fifo.dat").c_str(), 0600), 0);
  WriteBytes(At("wrong.dat"), {'S', 'T', 'B', 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes(At("lower.dat"), {'s', 't', 'a', 't', 0, 0, 0, 0});
  WriteBytes(At("short.dat"), {'S', 'T', 'A'});
  WriteBytes(At("empty.dat"), {});
  WriteBytes(At("notes.txt"), kStatHeader);
  WriteBytes(At("model.dat.bak"), kStatHeader);
  WriteBytes(At("xdat"), kStatHeader);

  const kesto_test::CWatchdog watchdog(30);  // the FIFO must not block the search
  // Extensions match in any case, but the magic must match exactly, and the order compares units,
  // so "B.DAT" (0x42) comes before "a.dat" (0x61). The directory, the FIFO, every symbolic link
  // (even one to a regular file), files with a wrong or short magic, and other extensions are all
  // left out.
  EXPECT_EQ(Strings(FindStatisticsFiles(Widen(Directory.Path()))),
            (std::vector<std::u16string>{Listed("B.DAT"), Listed("a.dat"), Listed("c.dat"),
                                         Listed("stat.DaT")}));
}

TEST_F(StatDiscoveryTest, ADirectoryWithoutStatisticsFilesGivesAnEmptyList) {
  EXPECT_TRUE(Strings(FindStatisticsFiles(Widen(Directory.Path()))).empty());
  WriteBytes(At("readme.txt"), kStatHeader);
  EXPECT_TRUE(Strings(FindStatisticsFiles(Widen(Directory.Path()))).empty());
  // A missing directory, or a path naming a regular file, gives an empty list rather than an
  // error.
  EXPECT_TRUE(Strings(FindStatisticsFiles(Listed("missing"))).empty());
  EXPECT_TRUE(Strings(FindStatisticsFiles(Listed("readme.txt"))).empty());  // not a directory
}

TEST_F(StatDiscoveryTest, APathBeyond259UnitsIsSkipped) {
  // A directory path of 253 UTF-16 units: with "/" and a name of up to five
  // units the full path fits.
  const size_t rootLength = Directory.Path().size();
  ASSERT_LT(rootLength + 1, 253u);
  // The name is ASCII, so its 253 bytes are also 253 units.
  const std::string folder = At(std::string(253 - rootLength - 1, 'd').c_str());
  ASSERT_EQ(folder.size(), 253u);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const char* const kUmlaut = "\xC3\xA4.dat";         // one unit, two bytes: 259 units
  const char* const kEmoji = "\xF0\x9F\x98\x80.dat";  // two units: 260 units
  for (const char* name : {".dat", "a.dat", "ab.dat", kUmlaut, kEmoji}) {
    WriteBytes(folder + "/" + name, kStatHeader);
  }
  const std::u16string prefix = Widen(folder) + u"/";
  // 253 + 1 + 4 = 258 and 253 + 1 + 5 = 259 units are listed, while "ab.dat" makes 260. The umlaut
  // name is six bytes but five units, also 259, so the limit counts UTF-16 units, not bytes.
  EXPECT_EQ(
      Strings(FindStatisticsFiles(Widen(folder))),
      (std::vector<std::u16string>{prefix + u".dat", prefix + u"a.dat", prefix + u"\u00E4.dat"}));

  // One unit more and not even the search pattern "<dir>/*.dat" fits: nothing
  // is listed, not even the 259-unit path of ".dat".
  const std::string longer = folder + "e";
  ASSERT_EQ(::mkdir(longer.c_str(), 0700), 0);
  WriteBytes(longer + "/.dat", kStatHeader);
  EXPECT_TRUE(Strings(FindStatisticsFiles(Widen(longer))).empty());
}

TEST_F(StatDiscoveryTest, AListedPathLoadsEvenWhenItsNameIsNoUtf8) {
  WriteBytes(At("\xFF\xFE.dat"), kStatHeader);
  const std::vector<std::u16string> paths = Strings(FindStatisticsFiles(Widen(Directory.Path())));
  // Each byte that is not UTF-8 becomes the lone unit 0xDC00 plus the byte. LoadStatistics accepts
  // that path and reaches the same file, reading charset 14 from its header.
  ASSERT_EQ(paths, std::vector<std::u16string>{Widen(Directory.Path()) + u"/\xDCFF\xDCFE.dat"});
  CStatistics model;
  EXPECT_TRUE(LoadStatistics(model, paths[0]));
  EXPECT_EQ(model.CharsetId, 14);
}

TEST_F(StatDiscoveryTest, ADirectoryPathEndingInASlashJoinsWithoutADoubleSlash) {
  WriteBytes(At("a.dat"), kStatHeader);
  EXPECT_EQ(Strings(FindStatisticsFiles(Widen(Directory.Path() + "/"))),
            std::vector<std::u16string>{Listed("a.dat")});
}

// The search of the ranking commands: named folders in order, every folder
// that gives nothing reported and no paths then; without folders the current
// directory, else the shared folder.
TEST_F(StatDiscoveryTest, FindModelFilesTakesNamedFoldersInOrderOrReportsEachThatGivesNone) {
  for (const char* folder : {"one", "two", "empty"}) {
    ASSERT_EQ(::mkdir(At(folder).c_str(), 0700), 0);
  }
  WriteBytes(At("one/b.dat"), kStatHeader);
  WriteBytes(At("two/a.dat"), kStatHeader);
  const std::vector<std::u16string> both = {Listed("two"), Listed("one")};
  // The results follow the order of the named folders, not the order of the names. With named
  // folders the second argument is not searched, so its emptiness is reported nowhere.
  ModelSearch search = FindModelFiles(both, Listed("empty"));
  EXPECT_TRUE(search.Failures.empty());
  EXPECT_EQ(Strings(search.Paths),
            (std::vector<std::u16string>{Listed("two/a.dat"), Listed("one/b.dat")}));

  const std::vector<std::u16string> faulty = {Listed("empty"), Listed("one"), Listed("none")};
  search = FindModelFiles(faulty, Listed("two"));
  // Once any folder fails, no paths are returned, not even b.dat from "one". Only the failing
  // folders are reported, in their given order.
  EXPECT_EQ(search.Paths.GetCount(), 0u);
  ASSERT_EQ(search.Failures.size(), 2u);
  EXPECT_EQ(search.Failures[0].Folder, Listed("empty"));
  EXPECT_EQ(search.Failures[0].Fault, FolderFault::Empty);
  EXPECT_EQ(search.Failures[1].Folder, Listed("none"));
  EXPECT_EQ(search.Failures[1].Fault, FolderFault::NotFound);
}

TEST_F(StatDiscoveryTest, FindModelFilesFallsBackToTheSharedFolderOnlyWhenTheCurrentHasNone) {
  ASSERT_EQ(::mkdir(At("shared").c_str(), 0700), 0);
  WriteBytes(At("shared/s.dat"), kStatHeader);
  const std::string previous = std::filesystem::current_path();
  // The current directory is changed and restored before any EXPECT, so a failing check cannot
  // leave the process in the temporary directory.
  ASSERT_EQ(::chdir(Directory.Path().c_str()), 0);
  ModelSearch fallback = FindModelFiles({}, Listed("shared"));
  WriteBytes(At("here.dat"), kStatHeader);
  ModelSearch current = FindModelFiles({}, Listed("shared"));
  ModelSearch nowhere = FindModelFiles({}, Listed("missing"));
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_TRUE(fallback.Failures.empty());
  EXPECT_EQ(Strings(fallback.Paths), std::vector<std::u16string>{Listed("shared/s.dat")});
  // Without named folders the current directory is searched as ".", so its paths begin with "./".
  // The shared folder is only a fallback, whether it exists or is missing.
  EXPECT_EQ(Strings(current.Paths), std::vector<std::u16string>{u"./here.dat"});
  EXPECT_EQ(Strings(nowhere.Paths), std::vector<std::u16string>{u"./here.dat"});
}

}  // namespace
