// Tests of the model set: ranking many texts against statistics files read
// once must give, file by file, exactly what reading and ranking them for each
// text gives (RankStatisticsFiles), for both rankings and any weights.
#include "stats/model_set.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "stats/collect.h"
#include "stats/sequence_index.h"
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

/// Models collected from pseudo-texts (the first English, the second of
/// another language), odd hand-written ones, a file that does not load and a
/// missing one.
std::vector<std::u16string> MakeModels(const CTempDirectory& directory) {
  // The paths come in a fixed order: models 0 to 23, then the odd files from index 24, then
  // nope.dat, then missing.dat last.
  std::vector<std::u16string> paths;
  for (uint32_t i = 0; i < 24; ++i) {
    const std::string name = "model" + std::to_string(i) + ".dat";
    CStatistics model;
    // Each model is collected from 2000 + 311 * i bytes with seed i; only model 1 is collected
    // from the other language's text.
    const size_t size = 2000 + 311 * i;
    CollectStatistics(
        model, kIgnoreSet,
        i == 1 ? kesto_test::MakeOtherLanguageText(size, i) : kesto_test::MakePseudoText(size, i),
        0.0);
    // Model 0 alone has the ENG tag; charset ids are the model's index.
    const LanguageTag tag = i == 0 ? LanguageTag{{'E', 'N', 'G', 0}}
                                   : LanguageTag{{'L', static_cast<uint8_t>('A' + i), 0, 0}};
    EXPECT_TRUE(SaveStatistics(model, directory.Join16(name), tag, static_cast<int32_t>(i)));
    paths.push_back(directory.Join16(name));
  }
  const std::vector<SequenceTables> odd = kesto_test::OddTables();
  for (size_t i = 0; i < odd.size(); ++i) {
    const std::string name = "odd" + std::to_string(i) + ".dat";
    kesto_test::WriteBytes(directory.Join(name),
                           kesto_test::RawStatFile(static_cast<int32_t>(30 + i), odd[i]));
    paths.push_back(directory.Join16(name));
  }
  // Four bytes that are not a statistics file, and a path never written: both stay in the list, so
  // each ranking must keep a row for them.
  kesto_test::WriteBytes(directory.Join("nope.dat"), {'N', 'O', 'P', 'E'});
  paths.push_back(directory.Join16("nope.dat"));
  paths.push_back(directory.Join16("missing.dat"));
  return paths;
}

TEST(ModelSetTest, RanksEveryTextBitForBitAsReadingTheFilesForIt) {
  CTempDirectory directory;
  const std::vector<std::u16string> paths = MakeModels(directory);
  const std::vector<std::u16string_view> views(paths.begin(), paths.end());
  // The files are read once here and used for every text below.
  const CModelSet models(views);

  std::vector<std::vector<uint8_t>> texts = {
      {}, {'t', 'h', 'e'}, {'t', 'h', 'e', ' '}, {'t', 'h', 'e', ' ', 'a'}};
  for (const size_t size : {100, 1000, 20000}) {
    // Each pseudo-text is seeded by its own size.
    texts.push_back(kesto_test::MakePseudoText(size, static_cast<uint32_t>(size)));
  }
  // English with lines of another language, which the robust ranking sets apart.
  std::vector<uint8_t> mixed;
  // Ten pairs of an English line of 400 bytes and another-language line of 120 bytes, each ending
  // in a line break.
  for (uint32_t line = 0; line < 10; ++line) {
    const std::vector<uint8_t> english = kesto_test::MakePseudoText(400, 30 + line);
    const std::vector<uint8_t> other = kesto_test::MakeOtherLanguageText(120, 40 + line);
    mixed.insert(mixed.end(), english.begin(), english.end());
    mixed.push_back('\n');
    mixed.insert(mixed.end(), other.begin(), other.end());
    mixed.push_back('\n');
  }
  texts.push_back(mixed);
  // So many distinct sequences that the models are summed in narrow blocks.
  texts.push_back(kesto_test::RandomBytes(60'000, 7));
  // The robust ranking takes no weights.
  const std::vector<std::pair<Ranking, std::array<double, kTableCount>>> rankings = {
      {Ranking::Robust, kStartWeights},
      {Ranking::Plain, kStartWeights},
      {Ranking::Plain, {1, 50, 100}},
      {Ranking::Plain, {0, 0, 0}},
      {Ranking::Plain, {-1, 2.5, 1e300}}};
  // The expected scores come from RankStatisticsFiles reading the files again for each text, so
  // the set must match reading afresh every time.
  for (size_t t = 0; t < texts.size(); ++t) {
    for (const auto& [ranking, weights] : rankings) {
      SCOPED_TRACE("text " + std::to_string(t) + ", weights " + std::to_string(weights[2]) +
                   (ranking == Ranking::Robust ? ", robust" : ", plain"));
      const std::vector<FileScore> expected =
          RankStatisticsFiles(views, std::span<const uint8_t>(texts[t]), weights, ranking);
      kesto_test::ExpectSameScores(models.Rank(texts[t], weights, ranking), expected);
    }
  }
}

/// Unicode texts: German-looking UTF-8, and UTF-16 LE with its byte-order mark.
std::vector<std::vector<uint8_t>> UnicodeTexts() {
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus der Stra\xC3\x9F"
      "e, the end of it";
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  // Each character is followed by a zero byte, giving UTF-16 LE for characters below 0x100; the
  // cast gives 0xE4 for \xE4 whether char is signed or not.
  for (const char c : std::string("another text, with \xE4")) {
    utf16.push_back(static_cast<uint8_t>(c));
    utf16.push_back(0);
  }
  return {std::vector<uint8_t>(utf8.begin(), utf8.end()), utf16};
}

TEST(ModelSetTest, RanksUnicodeTextsAsReadingTheFilesForThem) {
  CTempDirectory directory;
  const std::vector<std::u16string> paths = MakeModels(directory);
  const std::vector<std::u16string_view> views(paths.begin(), paths.end());
  const CModelSet models(views);
  for (const std::vector<uint8_t>& bytes : UnicodeTexts()) {
    const RecognizedForm form = RecognizeUnicodeForm(bytes);
    // Both texts must be recognized as Unicode; otherwise nothing would be ranked as Unicode.
    ASSERT_NE(form.Form, UnicodeForm::None);
    const CUnicodeText text(bytes, form);
    for (const std::array<double, kTableCount>& weights :
         {kStartWeights, std::array<double, kTableCount>{1, 50, 100}}) {
      kesto_test::ExpectSameScores(models.RankUnicode(text, weights),
                                   RankUnicodeText(views, text, weights));
    }
  }
}

TEST(ModelSetTest, KeepsHowEachFileWasReadAndItsEntries) {
  CTempDirectory directory;
  const std::vector<std::u16string> paths = MakeModels(directory);
  const std::vector<std::u16string_view> views(paths.begin(), paths.end());
  const CModelSet models(views);
  // Ranked with no text, so the rows show only how each file was read and its charset id.
  const std::vector<FileScore> unscored =
      RankStatisticsFiles(views, std::nullopt, kStartWeights, Ranking::Plain);
  ASSERT_EQ(models.Files().size(), paths.size());
  for (size_t j = 0; j < paths.size(); ++j) {
    EXPECT_EQ(models.Files()[j].Read, unscored[j].Read) << j;
    EXPECT_EQ(models.Files()[j].CharsetId, unscored[j].CharsetId) << j;
    // The set's own rows have a zero score.
    EXPECT_EQ(models.Files()[j].Score, 0.0) << j;
  }
  // odd0: 4 + 3 + 3 entries as the file holds them, less the keys too long.
  EXPECT_EQ(models.EntryCount(24), 7u);
  // Index 26 is odd2, which has no entries.
  EXPECT_EQ(models.EntryCount(26), 0u);
  EXPECT_EQ(models.EntryCount(paths.size() - 1), 0u);  // missing
}

TEST(SequenceIndexTest, FindsEachKeysModelsWithTheirLaterValue) {
  // Key 'a' appears twice in the first model; its later value, 3.0, is the one the index keeps.
  const SequenceTables first = {{{{'a', 1.0}, {'b', 2.0}, {'a', 3.0}}, {}, {}}};
  const SequenceTables second = {{{{'b', 5.0}, {0x100, 6.0}}, {}, {}}};
  const SequenceTables third = {{{{'a', 7.0}}, {}, {}}};
  const std::vector<const SequenceTables*> models = {&first, &second, &third};
  // The index is built over table 0 of the three models.
  const CSequenceIndex index(0, models);
  const CSequenceIndex::Postings a = index.Find('a');
  // Postings list models in ascending order, each with its value at the same position.
  EXPECT_EQ(std::vector<uint32_t>(a.Models.begin(), a.Models.end()), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(std::vector<double>(a.Values.begin(), a.Values.end()), (std::vector<double>{3.0, 7.0}));
  const CSequenceIndex::Postings b = index.Find('b');
  EXPECT_EQ(std::vector<uint32_t>(b.Models.begin(), b.Models.end()), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(std::vector<double>(b.Values.begin(), b.Values.end()), (std::vector<double>{2.0, 5.0}));
  EXPECT_TRUE(index.Find(0x100).Models.empty());  // no single byte
  EXPECT_TRUE(index.Find('c').Models.empty());
}

}  // namespace
