// Tests of the robust ranking through a model image: every model's
// log-likelihood, with the English backgrounds the image's files give, is bit
// for bit what the files read give, for markup, EBCDIC and ASCII text and a
// text of more distinct triples than one chunk, as is each model's every
// term from its values in the image; the ranking through the image, English
// set aside or not, is the ranking through the files.
#include "stats/image_robust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "charset/charset_family.h"
#include "stats/collect.h"
#include "stats/model_image_writer.h"
#include "stats/ranking.h"
#include "stats/stat_discovery.h"
#include "stats/stat_file.h"
#include "tests/platform/test_files.h"
#include "tests/stats/pseudo_text.h"
#include "tests/stats/raw_stat_file.h"
#include "tests/stats/same_scores.h"

namespace {

using kesto_test::CTempDirectory;

constexpr uint8_t kIgnoreSet[] = {' ', '\n', 0};
constexpr int32_t kIso88591 = 0;
constexpr int32_t kWindows1251 = 20;
constexpr int32_t kEbcdic37 = 56;
constexpr int32_t kEbcdic500 = 57;

void Collect(const CTempDirectory& directory, const std::string& name, const char* language,
             int32_t charsetId, const std::vector<uint8_t>& sample) {
  CStatistics model;
  CollectStatistics(model, kIgnoreSet, sample, 0.0);
  LanguageTag tag{};
  for (size_t i = 0; i < 4 && language[i] != 0; ++i) {
    tag.Bytes[i] = static_cast<uint8_t>(language[i]);
  }
  ASSERT_TRUE(SaveStatistics(model, directory.Join16(name), tag, charsetId));
}

/// A folder of models over more than two blocks: English ones of both
/// charset families after other languages (the first of each family is the
/// background's), EBCDIC ones, and odd hand-written ones; compiled.
class ImageRobustTest : public testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 14; ++i) {
      const char language[] = {'L', static_cast<char>('A' + i), 0};
      Collect(Directory, "a" + std::to_string(100 + i) + ".dat", language,
              i % 2 == 0 ? kIso88591 : kWindows1251,
              kesto_test::MakeOtherLanguageText(1500 + 97 * i, i));
    }
    Collect(Directory, "a200.dat", "OTH", kIso88591, kesto_test::MakeOtherLanguageText(30000, 2));
    Collect(Directory, "b1.dat", "ENG", kIso88591, kesto_test::MakePseudoText(30000, 41));
    Collect(Directory, "b2.dat", "ENG", kIso88591, kesto_test::MakePseudoText(3000, 42));
    for (uint32_t i = 0; i < 4; ++i) {
      const char language[] = {'E', static_cast<char>('A' + i), 0};
      Collect(Directory, "c" + std::to_string(i) + ".dat", language,
              i % 2 == 0 ? kEbcdic37 : kEbcdic500,
              kesto_test::ToEbcdic(kesto_test::MakePseudoText(2000 + 50 * i, 50 + i)));
    }
    Collect(Directory, "d1.dat", "ENG", kEbcdic500,
            kesto_test::ToEbcdic(kesto_test::MakePseudoText(4000, 43)));
    const std::vector<SequenceTables> odd = kesto_test::OddTables();
    for (size_t i = 0; i < odd.size(); ++i) {
      kesto_test::WriteBytes(Directory.Join("e" + std::to_string(i) + ".dat"),
                             kesto_test::RawStatFile(static_cast<int32_t>(30 + i), odd[i]));
    }
    const std::u16string folder = kesto_test::Widen(Directory.Path());
    ASSERT_EQ(CompileModelImage(folder, ScanStatisticsFolder(folder)).Outcome,
              ImageCompile::Written);
    Found = ScanStatisticsFolder(folder);
    ASSERT_TRUE(Found.Image);
    Paths = Found.Paths.Views();
    Contents.resize(Paths.size());
    for (size_t j = 0; j < Paths.size(); ++j) {
      ASSERT_EQ(ReadStatisticsFile(Paths[j], Contents[j]), StatFileRead::Loaded);
    }
  }

  /// Each file's log-likelihood of `text`, scored alone from the file read,
  /// with the English backgrounds of the files when `english`.
  std::vector<double> FromFiles(const std::vector<uint8_t>& text, bool english) const {
    CRobustText robust(text);
    if (english) {
      UseEnglishModels(robust, Contents);
    }
    std::vector<double> logLikelihoods;
    for (const StatisticsFileContent& content : Contents) {
      logLikelihoods.push_back(robust.LogLikelihood(content.Tables, content.CharsetId));
    }
    return logLikelihoods;
  }

  std::vector<double> FromImage(const std::vector<uint8_t>& text) const {
    CRobustText robust(text);
    CImageRobust fromImage(*Found.Image, robust);
    fromImage.UseEnglishModels();
    return fromImage.LogLikelihoods();
  }

  /// The files whose log-likelihoods differ.
  static std::vector<size_t> Differing(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<size_t> differing;
    for (size_t j = 0; j < a.size(); ++j) {
      if (std::bit_cast<uint64_t>(a[j]) != std::bit_cast<uint64_t>(b[j])) {
        differing.push_back(j);
      }
    }
    return differing;
  }

  CTempDirectory Directory;
  StatisticsFolder Found;
  std::vector<std::u16string_view> Paths;
  std::vector<StatisticsFileContent> Contents;
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

/// Pseudo-prose wrapped in markup, with character references and an address.
std::vector<uint8_t> MarkupPage() {
  const std::vector<uint8_t> prose = kesto_test::MakePseudoText(3000, 61);
  return Bytes(
      "<html><head><title>Start</title><style>p { margin: 0 }</style>"
      "<script>var x = \"<b>\";</script></head><body><!-- note -->"
      "<p class=\"lead\">" +
      std::string(prose.begin(), prose.end()) +
      " &amp; &#233; https://example.org/page?id=7</p></body></html>");
}

TEST_F(ImageRobustTest, EveryLogLikelihoodIsTheFilesToTheBit) {
  const std::vector<uint8_t> random = kesto_test::RandomBytes(200'000, 7);
  ASSERT_GT(CRobustText(random).ChunkCount(), 1u);  // more triples than one chunk holds
  const struct {
    const char* What;
    std::vector<uint8_t> Text;
  } texts[] = {
      {"markup", MarkupPage()},
      {"ASCII prose", kesto_test::MakePseudoText(5000, 62)},
      {"EBCDIC prose", kesto_test::ToEbcdic(kesto_test::MakePseudoText(5000, 63))},
      {"random bytes", random},
      {"three bytes", Bytes("abc")},
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.What);
    const std::vector<double> expected = FromFiles(text.Text, true);
    const std::vector<double> got = FromImage(text.Text);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(Differing(got, expected), std::vector<size_t>{});
  }
}

TEST_F(ImageRobustTest, TheEnglishBackgroundsChangeTheirFamilysLogLikelihoods) {
  // So the comparison above holds the backgrounds too: without them the
  // models of the text's family score otherwise.
  const struct {
    CharsetFamily Family;
    std::vector<uint8_t> Text;
  } texts[] = {
      {CharsetFamily::Ascii, kesto_test::MakePseudoText(5000, 62)},
      {CharsetFamily::Ebcdic, kesto_test::ToEbcdic(kesto_test::MakePseudoText(5000, 63))},
  };
  for (const auto& text : texts) {
    const std::vector<size_t> changed =
        Differing(FromFiles(text.Text, true), FromFiles(text.Text, false));
    EXPECT_TRUE(std::ranges::any_of(
        changed, [&](size_t j) { return GetCharsetFamily(Contents[j].CharsetId) == text.Family; }));
  }
}

TEST_F(ImageRobustTest, EachModelsTermsFromItsValuesInTheImageAreTheFiles) {
  for (const std::vector<uint8_t>& bytes :
       {MarkupPage(), kesto_test::ToEbcdic(kesto_test::MakePseudoText(5000, 63)),
        kesto_test::RandomBytes(200'000, 7)}) {
    CRobustText text(bytes);
    UseEnglishModels(text, Contents);
    for (uint32_t j = 0; j < Paths.size(); ++j) {
      const std::vector<double> expected =
          text.TripleTerms(Contents[j].Tables, Contents[j].CharsetId);
      const std::vector<double> got =
          text.TripleTerms(ImageModelTables(*Found.Image, j, text), Contents[j].CharsetId);
      EXPECT_EQ(Differing(got, expected), std::vector<size_t>{}) << j;
    }
  }
}

/// Lines of English and of another language in turn, more English, as a
/// message catalogue holds them: the English is set aside.
std::vector<uint8_t> Catalogue() {
  std::vector<uint8_t> text;
  for (uint32_t i = 0; i < 12; ++i) {
    for (std::vector<uint8_t> line : {kesto_test::MakePseudoText(400, 100 + i),
                                      kesto_test::MakeOtherLanguageText(110, 200 + i)}) {
      std::erase(line, '\n');
      text.insert(text.end(), line.begin(), line.end());
      text.push_back('\n');
    }
  }
  return text;
}

TEST_F(ImageRobustTest, RanksAsTheFilesDo) {
  const std::vector<uint8_t> catalogue = Catalogue();
  const std::vector<FileScore> ranked =
      RankStatisticsFiles(Paths, catalogue, kStartWeights, Ranking::Robust);
  const auto best = std::ranges::max_element(
      ranked, [](const FileScore& a, const FileScore& b) { return a.Score < b.Score; });
  ASSERT_EQ(best->Language, (LanguageTag{{'O', 'T', 'H', 0}})) << "English no longer set aside";
  for (const std::vector<uint8_t>& text :
       {catalogue, MarkupPage(), kesto_test::MakePseudoText(20'000, 64),
        Bytes("<p>   </p>\n\t"),  // no evidence: ranked plainly
        std::vector<uint8_t>{}}) {
    kesto_test::ExpectSameScores(
        RankStatisticsFiles(Paths, text, kStartWeights, Ranking::Robust, &*Found.Image),
        RankStatisticsFiles(Paths, text, kStartWeights, Ranking::Robust));
  }
}

}  // namespace
