// Tests of setting English aside: a text of another language with English
// lines among its own is that language's, plain English stays English, and
// only runs that are evidence of nothing but the English are set aside.
#include "stats/english_aside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "stats/collect.h"
#include "stats/ranking.h"
#include "tests/stats/pseudo_text.h"

namespace {

constexpr uint8_t kIgnoreSet[] = {' ', '\n', 0};
constexpr int32_t kWindows1252 = 18;
constexpr LanguageTag kEnglish{{'E', 'N', 'G', 0}};
constexpr LanguageTag kOther{{'O', 'T', 'H', 0}};

struct Model {
  LanguageTag Language;
  SequenceTables Tables;
};

SequenceTables Train(const std::vector<uint8_t>& text) {
  CStatistics model;
  CollectStatistics(model, kIgnoreSet, text, 0.0);
  return SnapshotTables(model);
}

/// An English model and another language's, both of Windows-1252.
std::vector<Model> TwoModels() {
  return {{kEnglish, Train(kesto_test::MakePseudoText(30000, 1))},
          {kOther, Train(kesto_test::MakeOtherLanguageText(30000, 2))}};
}

/// The robust ranking of `bytes` by `models`, as the tool ranks a text.
std::vector<FileScore> Rank(const std::vector<uint8_t>& bytes, const std::vector<Model>& models) {
  CRobustText text(bytes);
  return RankRobustText(
      text,
      [&models](CRobustText& part) {
        part.UseEnglish(CharsetFamily::Ascii, models[0].Tables);
        std::vector<FileScore> scores;
        for (const Model& model : models) {
          scores.push_back({StatFileRead::Loaded, model.Language, kWindows1252,
                            part.LogLikelihood(model.Tables, kWindows1252)});
        }
        return scores;
      },
      [&models](size_t j, const CRobustText& part) {
        return part.TripleTerms(models[j].Tables, kWindows1252);
      });
}

/// `lines` pairs of a line of English of `englishSize` bytes and a line of the
/// other language of `otherSize`, as a message catalogue holds them.
std::vector<uint8_t> Catalogue(int lines, size_t englishSize, size_t otherSize) {
  std::vector<uint8_t> text;
  for (int i = 0; i < lines; ++i) {
    std::vector<uint8_t> english = kesto_test::MakePseudoText(englishSize, 100 + i);
    std::vector<uint8_t> other = kesto_test::MakeOtherLanguageText(otherSize, 200 + i);
    std::erase(english, '\n');
    std::erase(other, '\n');
    text.insert(text.end(), english.begin(), english.end());
    text.push_back('\n');
    text.insert(text.end(), other.begin(), other.end());
    text.push_back('\n');
  }
  return text;
}

TEST(EnglishAsideTest, AnotherLanguagesLinesAmongMoreEnglishDecideTheLanguage) {
  const std::vector<Model> models = TwoModels();
  const std::vector<uint8_t> catalogue = Catalogue(12, 400, 110);
  // Without setting English aside, the English lines win.
  CRobustText whole(catalogue);
  whole.UseEnglish(CharsetFamily::Ascii, models[0].Tables);
  ASSERT_GT(whole.LogLikelihood(models[0].Tables, kWindows1252),
            whole.LogLikelihood(models[1].Tables, kWindows1252))
      << "the English lines no longer outweigh the other language's";

  const std::vector<FileScore> scores = Rank(catalogue, models);
  EXPECT_EQ(scores[1].Score, 1.0);
  EXPECT_LT(scores[0].Score, 1.0);
}

TEST(EnglishAsideTest, EnglishStaysEnglish) {
  const std::vector<Model> models = TwoModels();
  for (const size_t size : {300, 3000, 30000}) {
    const std::vector<FileScore> scores = Rank(kesto_test::MakePseudoText(size, 7), models);
    EXPECT_EQ(scores[0].Score, 1.0) << size;
    EXPECT_LT(scores[1].Score, 1.0) << size;
  }
  // Nor does a word or two of the other language make it the other's.
  std::vector<uint8_t> quoting = kesto_test::MakePseudoText(3000, 8);
  const std::vector<uint8_t> words = kesto_test::MakeOtherLanguageText(12, 9);
  quoting.push_back('\n');
  quoting.insert(quoting.end(), words.begin(), words.end());
  EXPECT_EQ(Rank(quoting, models)[0].Score, 1.0);
}

TEST(EnglishAsideTest, SetsAsideOnlyRunsOfEnglishLinesThatEveryCharsetReadsAlike) {
  const std::vector<Model> models = TwoModels();
  // Its English lines hold a few Latin-1 letters: bytes where charsets differ.
  CRobustText text(Catalogue(12, 400, 110));
  text.UseEnglish(CharsetFamily::Ascii, models[0].Tables);
  const std::optional<std::vector<bool>> setAside =
      EnglishRuns(text, CharsetFamily::Ascii, text.TripleTerms(models[0].Tables, kWindows1252),
                  text.TripleTerms(models[1].Tables, kWindows1252));
  ASSERT_TRUE(setAside.has_value());

  // By line (English, then the other language, in turn): whether a run of it is set aside,
  // and how much evidence it holds.
  const std::span<const uint8_t> bytes = text.KeptText();
  std::vector<size_t> lineOf(bytes.size());
  std::vector<bool> lineSetAside(1, false);
  std::vector<size_t> lineEvidence(1, 0);
  for (size_t p = 0; p < bytes.size(); ++p) {
    lineOf[p] = lineSetAside.size() - 1;
    lineSetAside.back() = lineSetAside.back() || (*setAside)[p];
    lineEvidence.back() += p >= 2 && bytes[p] > ' ';
    if (bytes[p] == '\n') {
      lineSetAside.push_back(false);
      lineEvidence.push_back(0);
    }
  }
  auto runAt = [&bytes](size_t p) {
    return std::string(bytes.begin() + p - 2, bytes.begin() + p + 1);
  };
  // The lines that go to the other language: those of which nothing is set aside.
  std::set<std::string> otherRuns;
  size_t otherLines = 0;
  for (size_t p = 2; p < bytes.size(); ++p) {
    if (!lineSetAside[lineOf[p]]) {
      otherRuns.insert(runAt(p));
    }
  }
  size_t englishEvidence = 0;
  for (size_t line = 0; line + 1 < lineSetAside.size(); ++line) {
    if (line % 2 == 0) {
      EXPECT_TRUE(lineSetAside[line]) << line;
      englishEvidence += lineEvidence[line];
    } else {
      otherLines += !lineSetAside[line];
    }
  }
  EXPECT_GE(otherLines, 9u);  // of 12: a short line may lean either way

  size_t setAsideCount = 0;
  for (size_t p = 2; p < bytes.size(); ++p) {
    if ((*setAside)[p]) {
      ++setAsideCount;
      const std::string run = runAt(p);
      EXPECT_FALSE(otherRuns.contains(run)) << p;
      EXPECT_TRUE(std::ranges::all_of(run, [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
          << p;
    }
  }
  EXPECT_GT(setAsideCount, englishEvidence / 2);
}

TEST(EnglishAsideTest, SetsNothingAsideOfATextWithoutAnotherLanguage) {
  const std::vector<Model> models = TwoModels();
  auto runsOf = [&models](const std::vector<uint8_t>& bytes) {
    CRobustText text(bytes);
    text.UseEnglish(CharsetFamily::Ascii, models[0].Tables);
    return EnglishRuns(text, CharsetFamily::Ascii, text.TripleTerms(models[0].Tables, kWindows1252),
                       text.TripleTerms(models[1].Tables, kWindows1252));
  };
  EXPECT_FALSE(runsOf(kesto_test::MakePseudoText(20000, 11)).has_value());
  EXPECT_FALSE(runsOf({}).has_value());
}

}  // namespace
