// Tests of model images: an image resolves every key of every file to the
// value reading the file gives, the plain ranking through an image is bit for
// bit the ranking through the files (the robust one: image_robust_test.cc),
// an image that does not match its folder, or is cut or damaged, is never
// used, and one damaged inside is read safely by both rankings.
#include "stats/model_image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stats/collect.h"
#include "stats/model_image_writer.h"
#include "stats/model_set.h"
#include "stats/plain_ranking.h"
#include "stats/ranking.h"
#include "stats/side_by_side.h"
#include "stats/stat_file.h"
#include "stats/unicode_form.h"
#include "stats/unicode_text.h"
#include "tests/platform/test_files.h"
#include "tests/stats/pseudo_text.h"
#include "tests/stats/raw_stat_file.h"
#include "tests/stats/same_scores.h"

namespace {

using kesto_test::CTempDirectory;

// The bytes CollectStatistics is told to ignore, space and line break, followed by a zero byte.
constexpr uint8_t kIgnoreSet[] = {' ', '\n', 0};

/// A folder of `collected` models collected from pseudo-texts and odd
/// hand-written ones (repeated keys, keys too long for their table, values
/// no sample gives, empty tables).
void WriteModels(const CTempDirectory& directory, uint32_t collected) {
  // Each model is collected from a different length and seed, 1500 + 97 * i bytes with seed i
  // (model 2 from 1694 bytes), so no two files hold the same tables.
  for (uint32_t i = 0; i < collected; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "model%03u.dat", i);
    CStatistics model;
    CollectStatistics(model, kIgnoreSet, kesto_test::MakePseudoText(1500 + 97 * i, i), 0.0);
    // The second letter of the tag cycles through 26 letters and the charset id through 60 values,
    // so with 80 models both repeat across files.
    const LanguageTag tag{{'L', static_cast<uint8_t>('A' + i % 26), 0, 0}};
    ASSERT_TRUE(SaveStatistics(model, directory.Join16(name), tag, static_cast<int32_t>(i % 60)));
  }
  // The odd tables are written with RawStatFile instead of SaveStatistics, so repeated and
  // over-long keys reach the files exactly as given; their charset ids start at 30.
  const std::vector<SequenceTables> odd = kesto_test::OddTables();
  for (size_t i = 0; i < odd.size(); ++i) {
    kesto_test::WriteBytes(directory.Join("odd" + std::to_string(i) + ".dat"),
                           kesto_test::RawStatFile(static_cast<int32_t>(30 + i), odd[i]));
  }
}

/// The image of the folder, compiled and opened as a detect opens it.
std::optional<CModelImage> CompileAndOpen(const CTempDirectory& directory) {
  // One scan both drives the compile and supplies the stamps OpenMatching is checked against, so
  // the image opened here matches the folder as it stood at that scan.
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  EXPECT_EQ(CompileModelImage(kesto_test::Widen(directory.Path()), found).Outcome,
            ImageCompile::Written);
  return CModelImage::OpenMatching(kesto_test::Widen(directory.Path()), found.Stamps);
}

// Rescans and opens the existing image against the stamps found now, without compiling again; this
// shows whether an image still matches after the folder has changed.
std::optional<CModelImage> OpenAsFoundNow(const CTempDirectory& directory) {
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  return CModelImage::OpenMatching(kesto_test::Widen(directory.Path()), found.Stamps);
}

TEST(ModelImageTest, ResolvesEveryKeyOfEveryFileToTheValueReadingTheFileGives) {
  CTempDirectory directory;
  WriteModels(directory, 20);
  const std::optional<CModelImage> image = CompileAndOpen(directory);
  ASSERT_TRUE(image);
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  // File j of the image is compared with path j of the scan below, so the image must keep the
  // scan's order as well as its count.
  ASSERT_EQ(image->Files().size(), found.Paths.GetCount());
  for (uint32_t j = 0; j < found.Paths.GetCount(); ++j) {
    SCOPED_TRACE(std::string(found.Stamps[j].Name.begin(), found.Stamps[j].Name.end()));
    StatisticsFileContent content;
    ASSERT_EQ(ReadStatisticsFile(found.Paths.At(j), content), StatFileRead::Loaded);
    EXPECT_EQ(image->Files()[j].Language, content.Language);
    EXPECT_EQ(image->Files()[j].CharsetId, content.CharsetId);
    for (int n = 0; n < kTableCount; ++n) {
      std::map<uint32_t, double> expected;  // the later of two entries counts
      for (const SequenceFrequency& entry : content.Tables[n]) {
        expected[entry.Key] = entry.Value;
      }
      for (const auto& [key, value] : expected) {
        // For every key file j holds, the position FirstFrom(j) gives must lie inside the postings
        // and name model j.
        const CModelImage::CPostings postings = image->Find(n, key);
        const uint32_t at = postings.FirstFrom(j);
        ASSERT_LT(at, postings.Size()) << n << ": " << key;
        ASSERT_EQ(postings.ModelAt(at), j) << n << ": " << key;
        // Values are compared as bit patterns, so the image must keep each double exactly; signed
        // zeros or NaNs would slip through or fail with ==.
        EXPECT_EQ(std::bit_cast<uint64_t>(postings.ValueAt(at)), std::bit_cast<uint64_t>(value));
      }
    }
  }
  // Keys too long for their table, and keys nobody has, have no postings.
  EXPECT_EQ(image->Find(0, 0x165).Size(), 0u);
  // 0x10000 needs three bytes and 0x1000000 four, one byte more than keys of tables 1 and 2 hold.
  EXPECT_EQ(image->Find(1, 0x10000).Size(), 0u);
  EXPECT_EQ(image->Find(2, 0x1000000).Size(), 0u);
  // Three 'q' bytes packed lowest first: a key within table 2's range that no model has.
  EXPECT_EQ(image->Find(2, 'q' | 'q' << 8 | 'q' << 16).Size(), 0u);
}

TEST(ModelImageTest, RanksEveryTextBitForBitAsReadingTheFiles) {
  CTempDirectory directory;
  // More files than one group of blocks, so that large texts are scored by
  // several groups of blocks on several threads.
  WriteModels(directory, 80);
  const std::optional<CModelImage> image = CompileAndOpen(directory);
  ASSERT_TRUE(image);
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  const std::vector<std::u16string_view> paths = found.Paths.Views();
  // The empty text and texts of three to five bytes cover the shortest inputs, where few or no
  // sequences are found.
  std::vector<std::vector<uint8_t>> texts = {
      {}, {'t', 'h', 'e'}, {'t', 'h', 'e', ' '}, {'t', 'h', 'e', ' ', 'a'}};
  texts.push_back(kesto_test::MakePseudoText(10'000, 3));
  texts.push_back(kesto_test::MakePseudoText(150'000, 4));  // scored on several threads
  texts.push_back(kesto_test::RandomBytes(200'000, 7));  // more distinct triples than a part holds
  for (const std::array<double, kTableCount>& weights :
       {kStartWeights, std::array<double, kTableCount>{-1, 2.5, 1e300}}) {
    for (size_t t = 0; t < texts.size(); ++t) {
      SCOPED_TRACE("text " + std::to_string(t) + ", weight " + std::to_string(weights[0]));
      // Both rankings are built fresh for each text with the same paths and weights; only the
      // second is given the image, so any difference in the scores comes from reading through it.
      CPlainRanking fromFiles(paths, weights);
      CPlainRanking fromImage(paths, weights, &*image);
      fromFiles.Add(texts[t]);
      fromImage.Add(texts[t]);
      kesto_test::ExpectSameScores(fromImage.Finish(), fromFiles.Finish());
    }
  }
}

TEST(ModelImageTest, AModelSetThroughTheImageRanksAsOneReadFromTheFiles) {
  CTempDirectory directory;
  WriteModels(directory, 20);
  const std::optional<CModelImage> image = CompileAndOpen(directory);
  ASSERT_TRUE(image);
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  const std::vector<std::u16string_view> paths = found.Paths.Views();
  const CModelSet fromFiles(paths);
  // The same set of paths is built twice, once with the image, and both must rank alike for each
  // ranking kind.
  const CModelSet fromImage(paths, &*image);
  for (const std::vector<uint8_t>& text :
       {std::vector<uint8_t>{}, kesto_test::MakePseudoText(3000, 5),
        kesto_test::RandomBytes(5000, 6)}) {
    for (const Ranking ranking : {Ranking::Plain, Ranking::Robust}) {
      kesto_test::ExpectSameScores(fromImage.Rank(text, kStartWeights, ranking),
                                   fromFiles.Rank(text, kStartWeights, ranking));
    }
  }
  // A Unicode text is ranked from the files, read once for the first.
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus der Stra\xC3\x9F"
      "e";
  const std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
  const CUnicodeText text(bytes, RecognizeUnicodeForm(bytes));
  // Running twice compares the second ranking as well, made after the files have already been read
  // once.
  for (int twice = 0; twice < 2; ++twice) {
    kesto_test::ExpectSameScores(fromImage.RankUnicode(text, kStartWeights),
                                 fromFiles.RankUnicode(text, kStartWeights));
  }
}

TEST(ModelImageTest, AnImageNoLongerMatchingItsFolderIsNotUsed) {
  // A named change to a folder; Make applies it to the given directory.
  struct Change {
    const char* What;
    void (*Make)(const CTempDirectory&);
  };
  const Change changes[] = {
      {"a file touched",
       [](const CTempDirectory& d) {
         // UTIME_OMIT leaves the access time as it is; only the modification time moves, to a
         // fixed value.
         const timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
         ::utimensat(AT_FDCWD, d.Join("model001.dat").c_str(), times, 0);
       }},
      {"a file added",
       [](const CTempDirectory& d) {
         // An extra file whose tables are all empty, named so that it sits among the collected
         // models.
         kesto_test::WriteBytes(d.Join("model000a.dat"),
                                kesto_test::RawStatFile(1, SequenceTables{}));
       }},
      {"a file removed", [](const CTempDirectory& d) { ::unlink(d.Join("odd1.dat").c_str()); }},
      {"a file renamed",
       [](const CTempDirectory& d) {
         ::rename(d.Join("odd2.dat").c_str(), d.Join("odd3.dat").c_str());
       }},
      {"a file resized, its time kept",
       [](const CTempDirectory& d) {
         // The file grows by 12 bytes and both of its times are set back to those read before, so
         // only the size shows the change.
         struct stat before {};
         ::stat(d.Join("odd0.dat").c_str(), &before);
         ::truncate(d.Join("odd0.dat").c_str(), before.st_size + 12);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, d.Join("odd0.dat").c_str(), times, 0);
       }},
      {"the image removed",
       [](const CTempDirectory& d) { ::unlink(d.Join("models.image").c_str()); }},
  };
  // Each change gets a fresh folder with a freshly compiled image, so the changes never add up.
  for (const Change& change : changes) {
    SCOPED_TRACE(change.What);
    CTempDirectory directory;
    WriteModels(directory, 3);
    ASSERT_TRUE(CompileAndOpen(directory));
    change.Make(directory);
    EXPECT_FALSE(OpenAsFoundNow(directory));
  }
  // The same folder unchanged keeps its image.
  CTempDirectory directory;
  WriteModels(directory, 3);
  ASSERT_TRUE(CompileAndOpen(directory));
  EXPECT_TRUE(OpenAsFoundNow(directory));
}

// The scan must list the same model paths with and without the image, so the image file is never
// taken for a model.
TEST(ModelImageTest, TheFolderSearchFindsTheSameFilesAndTheImageThatMatchesThem) {
  CTempDirectory directory;
  WriteModels(directory, 3);
  const std::u16string folder = kesto_test::Widen(directory.Path());
  const StatisticsFolder before = ScanStatisticsFolder(folder);
  const std::vector<std::u16string_view> withoutImage = before.Paths.Views();
  ASSERT_FALSE(before.Image);
  ASSERT_TRUE(CompileAndOpen(directory));
  const StatisticsFolder found = ScanStatisticsFolder(folder);
  EXPECT_TRUE(found.Image);
  EXPECT_EQ(found.Paths.Views(), withoutImage);
  // A file named like one but without the magic is left out, and the image
  // still matches the files that are left.
  kesto_test::WriteBytes(directory.Join("notes.dat"), {'n', 'o', 't', 'e', 's'});
  const StatisticsFolder beside = ScanStatisticsFolder(folder);
  EXPECT_TRUE(beside.Image);
  EXPECT_EQ(beside.Paths.Views(), withoutImage);
}

TEST(ModelImageTest, AFolderWithAFileThatDoesNotLoadGetsNoImage) {
  CTempDirectory directory;
  WriteModels(directory, 3);
  const StatisticsFolder found = ScanStatisticsFolder(kesto_test::Widen(directory.Path()));
  ::unlink(directory.Join("odd1.dat").c_str());  // gone between the search and the read
  // The compile reads the paths of the earlier scan, so the file deleted after it fails to load.
  const ImageCompileResult result = CompileModelImage(kesto_test::Widen(directory.Path()), found);
  EXPECT_EQ(result.Outcome, ImageCompile::NotLoaded);
  // FailedFile is an index into the scan's paths.
  EXPECT_EQ(found.Paths.At(static_cast<uint32_t>(result.FailedFile)), directory.Join16("odd1.dat"));
  // A failed compile leaves no image file behind.
  EXPECT_FALSE(std::filesystem::exists(directory.Join("models.image")));
}

/// A small image's bytes, with its header fields by name.
class ModelImageBytesTest : public testing::Test {
 protected:
  // Three models plus the odd ones are compiled, and the unchanged bytes must parse, so any
  // refusal in a test comes from the change that test makes.
  void SetUp() override {
    WriteModels(Directory, 3);
    ASSERT_TRUE(CompileAndOpen(Directory));
    Bytes = kesto_test::ReadBytes(Directory.Join("models.image"));
    ASSERT_TRUE(CModelImage::Parse(Bytes));
  }

  /// The bytes with the uint32 at `offset` set to `value`.
  std::vector<uint8_t> With(size_t offset, uint32_t value) const {
    // Writes the value over four bytes lowest first into a copy, leaving Bytes itself untouched;
    // for example 0x01020304 becomes 04 03 02 01.
    std::vector<uint8_t> changed = Bytes;
    for (int i = 0; i < 4; ++i) {
      changed[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return changed;
  }
  // Reads always from the unchanged bytes, so header values used to build a damage are the
  // compiled ones.
  uint32_t At(size_t offset) const { return DecodeUint32(Bytes.data() + offset); }

  /// Where table n's arrays begin.
  struct TableAt {
    // Byte offsets of the table's four arrays, and its key and posting counts as read from the
    // header.
    size_t GroupStarts, LowBytes, KeyStarts, Postings;
    uint32_t Keys, PostingCount;
  };
  // The tables follow the header and the file records, whose size is the uint32 at 12; table t has
  // 256^t groups, taking groups + 1 uint32 group starts, one low byte per key, keys + 1 uint32 key
  // starts and its postings. The key count of table t is at 16 + 8t and its posting count at 20 +
  // 8t; table 1, for example, begins with 257 group starts, 1028 bytes.
  TableAt Table(int n) const {
    size_t at = kModelImageHeaderSize + At(12);
    for (int t = 0;; ++t) {
      const uint32_t groups = uint32_t{1} << (8 * t);
      const TableAt table{
          at,
          at + 4 * (size_t{groups} + 1),
          at + 4 * (size_t{groups} + 1) + At(16 + 8 * t),
          at + 4 * (size_t{groups} + 1) + At(16 + 8 * t) + 4 * (size_t{At(16 + 8 * t)} + 1),
          At(16 + 8 * t),
          At(20 + 8 * t)};
      if (t == n) {
        return table;
      }
      // The next table starts right after this one's postings, so reaching table n walks through
      // every table before it.
      at = table.Postings + kModelImagePostingSize * table.PostingCount;
    }
  }

  CTempDirectory Directory;
  std::vector<uint8_t> Bytes;
};

// Every size below 4096 is tried, then every 4093rd one beyond, keeping the loop short for large
// images: after 4096 comes 8189.
TEST_F(ModelImageBytesTest, AnImageCutAnywhereIsRefused) {
  for (size_t size = 0; size < Bytes.size(); size += size < 4096 ? 1 : 4093) {
    EXPECT_FALSE(CModelImage::Parse(std::span(Bytes).first(size))) << size;
  }
  // One extra byte at the end is refused too, so the size must match exactly.
  std::vector<uint8_t> longer = Bytes;
  longer.push_back(0);
  EXPECT_FALSE(CModelImage::Parse(longer));
}

TEST_F(ModelImageBytesTest, AWrongHeaderOrEndOfATableIsRefused) {
  // The triples table has 65536 groups, so its last group start is entry 65536; the damages set it
  // to one less than the key count, and the last key start to zero.
  const TableAt triples = Table(2);
  const struct {
    const char* What;
    size_t Offset;
    uint32_t Value;
  } damages[] = {
      {"magic", 0, 0x54415453},
      {"version", 4, kModelImageVersion + 1},
      {"file count", 8, At(8) + 1},
      {"file count beyond the model ids", 8, 0x10001},
      {"records size", 12, At(12) + 4},
      {"key count", 16 + 8 * 2, At(16 + 8 * 2) + 1},
      {"posting count", 20 + 8 * 2, At(20 + 8 * 2) - 1},
      {"a name length", kModelImageHeaderSize, 0xFFFFFFFF},
      {"the first group start", triples.GroupStarts, 1},
      {"the last group start", triples.GroupStarts + 4 * 65536, triples.Keys - 1},
      {"the first key start", triples.KeyStarts, 1},
      {"the last key start", triples.KeyStarts + 4 * size_t{triples.Keys}, 0},
  };
  for (const auto& damage : damages) {
    // With copies the bytes each time, so exactly one damage is tried at once.
    EXPECT_FALSE(CModelImage::Parse(With(damage.Offset, damage.Value))) << damage.What;
  }
}

TEST_F(ModelImageBytesTest, StartsOutOfOrderAndPostingsOutOfModelOrderAreReadSafely) {
  // Inner damage the opening does not read: every lookup stays within the
  // image, and a ranking with it writes nothing outside its rows (ASan).
  const TableAt pairs = Table(1);
  const TableAt triples = Table(2);
  // The group start of 'h' in the pairs table is set far beyond any key.
  std::vector<uint8_t> damaged = With(pairs.GroupStarts + 4 * 'h', 0xFFFFFFF0);
  for (uint32_t i = 1; i < triples.Keys; i += 3) {
    const size_t at = triples.KeyStarts + 4 * size_t{i};
    // uint32s are stored lowest byte first, so this sets the top byte and puts every third key
    // start beyond 0xFF000000.
    damaged[at + 3] = 0xFF;  // past the postings
  }
  for (uint32_t i = 0; i < triples.PostingCount; i += 2) {
    const size_t at = triples.Postings + kModelImagePostingSize * size_t{i};
    damaged[at] = static_cast<uint8_t>(i * 7);  // models out of order, some past the files
    // The first two bytes of every other posting are overwritten; i = 6, for example, writes 42
    // and 0xFF.
    damaged[at + 1] = static_cast<uint8_t>(i % 3 == 0 ? 0xFF : 0);
  }
  const std::optional<CModelImage> image = CModelImage::Parse(damaged);
  ASSERT_TRUE(image);
  // Six paths, none of them a written file; the test asks only for one score per path.
  const std::vector<std::u16string> paths = {u"unused.dat", u"unused.dat", u"unused.dat",
                                             u"unused.dat", u"unused.dat", u"unused.dat"};
  const std::vector<std::u16string_view> views(paths.begin(), paths.end());
  CPlainRanking ranking(views, kStartWeights, &*image);
  // Both texts are added to one ranking before it finishes.
  ranking.Add(kesto_test::MakePseudoText(20'000, 11));
  ranking.Add(kesto_test::RandomBytes(100'000, 12));
  EXPECT_EQ(ranking.Finish().size(), views.size());
  for (const std::vector<uint8_t>& text :
       {kesto_test::MakePseudoText(20'000, 11), kesto_test::RandomBytes(200'000, 12)}) {
    // The robust ranking is run with the damaged image as well, through RankStatisticsFiles.
    EXPECT_EQ(RankStatisticsFiles(views, text, kStartWeights, Ranking::Robust, &*image).size(),
              views.size());
  }
}

}  // namespace
