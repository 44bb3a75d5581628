// Tests of ranking one text for its report: the records a report is made of,
// and the choice between the single-byte and the Unicode ranking.
#include "stats/text_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stats/collect.h"
#include "stats/stat_file.h"
#include "tests/platform/test_files.h"

namespace {

using kesto_test::CTempDirectory;

constexpr uint8_t kIgnoreSet[] = {' ', '\n', 0};

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// A reader that gives `text` in pieces of at most three bytes.
TextPieceReader ReaderOf(std::string text) {
  return [text, offset = size_t{0}](std::span<uint8_t> buffer, size_t& got) mutable {
    got = std::min({buffer.size(), text.size() - offset, size_t{3}});
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer.begin());
    offset += got;
    return true;
  };
}

/// A reader of a text that cannot be read.
bool FailingReader(std::span<uint8_t>, size_t&) {
  return false;
}

class TextRankingTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two languages, the first in two charsets; then a file that is missing.
    const struct {
      const char* Name;
      std::string_view Sample;
      char Language;
      int32_t CharsetId;
    } models[] = {
        {"a.dat", "the cat sat on the mat with the hat", 'E', 14},
        {"b.dat", "the cat sat on the mat with the hat", 'E', 33},
        {"c.dat", "der hund und die katze und der igel", 'D', 14},
    };
    for (const auto& m : models) {
      CStatistics model;
      CollectStatistics(model, kIgnoreSet, Bytes(m.Sample), 0.0);
      const LanguageTag tag{{static_cast<uint8_t>(m.Language), 0, 0, 0}};
      ASSERT_TRUE(SaveStatistics(model, Directory.Join16(m.Name), tag, m.CharsetId));
      Paths.push_back(Directory.Join16(m.Name));
    }
    Paths.push_back(Directory.Join16("missing.dat"));
    Views.assign(Paths.begin(), Paths.end());
  }

  CTempDirectory Directory;
  std::vector<std::u16string> Paths;
  std::vector<std::u16string_view> Views;
};

TEST_F(TextRankingTest, ASingleByteTextGetsARecordPerFileAndAZeroRecordForOneThatFails) {
  const TextRanking ranked =
      RankText(Views, ReaderOf("the hat and the cat"), kStartWeights, Ranking::Plain);
  ASSERT_EQ(ranked.Files.size(), 4u);
  ASSERT_EQ(ranked.Records.size(), 4u);
  EXPECT_EQ(ranked.FallbackCharsetId, kDefaultCharsetId);
  for (size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(ranked.Files[j].Read, StatFileRead::Loaded);
    EXPECT_EQ(ranked.Records[j].CharsetId, ranked.Files[j].CharsetId);
    EXPECT_EQ(ranked.Records[j].Score, ranked.Files[j].Score);
  }
  EXPECT_GT(ranked.Records[0].Score, ranked.Records[2].Score);  // English beats German
  EXPECT_EQ(ranked.Files[3].Read, StatFileRead::NotLoadable);
  EXPECT_EQ(ranked.Records[3].CharsetId, 0);
  EXPECT_EQ(ranked.Records[3].Language, LanguageTag{});
  EXPECT_EQ(ranked.Records[3].Score, 0.0);
}

TEST_F(TextRankingTest, AUnicodeTextGetsOneRecordPerLanguageInItsForm) {
  const TextRanking ranked =
      RankText(Views, ReaderOf("\xEF\xBB\xBFthe hat and the cat"), kStartWeights, Ranking::Plain);
  ASSERT_EQ(ranked.Files.size(), 4u);
  EXPECT_EQ(ranked.FallbackCharsetId, kCharsetIdUtf8);
  // E (two files), D, and the empty tag of the missing file.
  ASSERT_EQ(ranked.Records.size(), 3u);
  EXPECT_EQ(ranked.Records[0].Language.Bytes[0], 'E');
  EXPECT_EQ(ranked.Records[1].Language.Bytes[0], 'D');
  for (const DetectResult& record : ranked.Records) {
    EXPECT_EQ(record.CharsetId, kCharsetIdUtf8);
  }
  EXPECT_GT(ranked.Records[0].Score, ranked.Records[1].Score);
}

TEST_F(TextRankingTest, WithoutATextEveryLoadedFileScoresZero) {
  const TextRanking ranked = RankText(Views, FailingReader, kStartWeights, Ranking::Robust);
  EXPECT_FALSE(ranked.TextRead);
  ASSERT_EQ(ranked.Records.size(), 4u);
  EXPECT_EQ(ranked.FallbackCharsetId, kDefaultCharsetId);
  for (size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(ranked.Files[j].Read, StatFileRead::Loaded);
    EXPECT_EQ(ranked.Records[j].Score, 0.0);
  }
}

}  // namespace
