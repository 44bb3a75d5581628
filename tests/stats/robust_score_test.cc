// Tests of the robust ranking's likelihoods: what the plain score gets wrong
// on markup and mixed text it must get right, a byte a model never saw counts
// against it, and hostile frequencies are harmless.
#include "stats/robust_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "stats/collect.h"
#include "stats/score.h"
#include "tests/stats/pseudo_text.h"

namespace {

constexpr uint8_t kDefaultIgnoreSet[] = {' ', '\n', '\t', '\r', 0};
constexpr int32_t kWindows1251 = 17;
constexpr int32_t kWindows1252 = 18;
constexpr int32_t kIso88591 = 0;
constexpr int32_t kEbcdic37 = 56;
constexpr int32_t kEbcdic500 = 57;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

/// Pseudo-prose whose letters a-z are written with `letterBase` + 0 .. 25.
std::vector<uint8_t> ShiftedProse(size_t size, uint32_t seed, uint8_t letterBase) {
  std::vector<uint8_t> text = kesto_test::MakePseudoText(size, seed);
  for (uint8_t& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<uint8_t>(letterBase + (c - 'a'));
    }
  }
  return text;
}

SequenceTables Train(const std::vector<uint8_t>& text) {
  CStatistics model;
  CollectStatistics(model, kDefaultIgnoreSet, text, 0.0);
  return SnapshotTables(model);
}

void Append(std::vector<uint8_t>& text, const std::vector<uint8_t>& more) {
  text.insert(text.end(), more.begin(), more.end());
}

TEST(RobustScoreTest, MarkupAndEnglishDoNotOutweighTheBytesWhereCharsetsDiffer) {
  // A "Cyrillic" model (letters at 0xC0..) and a Latin one, and a page that
  // holds a little Cyrillic prose in much markup and English.
  const SequenceTables cyrillic = Train(ShiftedProse(20000, 1, 0xC0));
  const SequenceTables latin = Train(kesto_test::MakePseudoText(20000, 2));
  std::vector<uint8_t> page = Bytes(
      "<html><head><title>News</title><link rel=\"stylesheet\" href=\"/css/site.css\">"
      "</head><body><div class=\"navigation\"><a href=\"http://example.org/index.html\">");
  Append(page, ShiftedProse(300, 3, 0xC0));
  Append(page, Bytes("</a></div><p class=\"english\">"));
  Append(page, kesto_test::MakePseudoText(2000, 4));
  Append(page, Bytes("</p></body></html>"));

  const double weights[kTableCount] = {1.0, 50.0, 500.0};
  const CPreparedText plain(page);
  ASSERT_GT(plain.Score(latin, weights), plain.Score(cyrillic, weights))
      << "the plain score no longer shows the fault this ranking mends";
  const CRobustText robust(page);
  EXPECT_GT(robust.LogLikelihood(cyrillic, kWindows1251),
            robust.LogLikelihood(latin, kWindows1252));

  // Plain English stays English.
  const CRobustText english(kesto_test::MakePseudoText(1000, 5));
  EXPECT_GT(english.LogLikelihood(latin, kWindows1252),
            english.LogLikelihood(cyrillic, kWindows1251));
}

TEST(RobustScoreTest, ByteAModelNeverSawCountsAgainstItAndOnlySuchBytesDecide) {
  // Two charsets of one language: the same training text, where one writes a
  // letter at 0x92 and the other lacks it (a mark at 0x7F holds its place).
  std::vector<uint8_t> windowsText = kesto_test::MakePseudoText(20000, 6);
  for (size_t p = 0; p < windowsText.size(); p += 97) {
    if (windowsText[p] >= 'a' && windowsText[p] <= 'z') {
      windowsText[p] = 0x92;
    }
  }
  std::vector<uint8_t> isoText = windowsText;
  for (uint8_t& c : isoText) {
    c = c == 0x92 ? 0x7F : c;
  }
  const SequenceTables windows = Train(windowsText);
  const SequenceTables iso = Train(isoText);

  std::vector<uint8_t> withLetter = kesto_test::MakePseudoText(2000, 7);
  withLetter[500] = 0x92;
  const CRobustText lettered(withLetter);
  EXPECT_GT(lettered.LogLikelihood(windows, kWindows1252), lettered.LogLikelihood(iso, kIso88591));

  const CRobustText alike(kesto_test::MakePseudoText(2000, 7));
  EXPECT_EQ(alike.LogLikelihood(windows, kWindows1252), alike.LogLikelihood(iso, kIso88591));
}

TEST(RobustScoreTest, ACharsetsNoBreakSpaceIsNeutralAndItsUndefinedBytesRuleItOut) {
  // One model's tables under three charset ids: only how each charset reads
  // the bytes of the text can make a difference.
  const SequenceTables tables = Train(kesto_test::MakePseudoText(20000, 10));
  constexpr int32_t kDos437 = 25;
  // 0xA0: a no-break space in ISO-8859-1, the letter á in DOS-437.
  std::vector<uint8_t> spaced = kesto_test::MakePseudoText(1000, 11);
  for (size_t p = 0; p < spaced.size(); ++p) {
    spaced[p] = spaced[p] == ' ' && p % 3 == 0 ? 0xA0 : spaced[p];
  }
  const CRobustText nbsp(spaced);
  EXPECT_GT(nbsp.LogLikelihood(tables, kIso88591), nbsp.LogLikelihood(tables, kDos437));
  // 0x85: a C1 control in ISO-8859-1, the ellipsis in Windows-1252.
  std::vector<uint8_t> ellipsis = kesto_test::MakePseudoText(1000, 12);
  ellipsis[400] = 0x85;
  const CRobustText dots(ellipsis);
  EXPECT_GT(dots.LogLikelihood(tables, kWindows1252), dots.LogLikelihood(tables, kIso88591));
}

/// `count` subtitle timings, "12\n00:01:02,345 --> 00:01:04,567\n\n".
std::vector<uint8_t> Timings(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const int start = i * 37 % 3600;
    char cue[64];
    std::snprintf(cue, sizeof cue, "%d\n00:%02d:%02d,%03d --> 00:%02d:%02d,%03d\n\n", i, start / 60,
                  start % 60, i * 71 % 1000, (start + 3) / 60 % 60, (start + 3) % 60,
                  i * 13 % 1000);
    text += cue;
  }
  return Bytes(text);
}

TEST(RobustScoreTest, EnglishMixedIntoATextCountsLessForEnglish) {
  const SequenceTables english = Train(kesto_test::MakePseudoText(20000, 13));
  const SequenceTables foreign = Train(kesto_test::MakeOtherLanguageText(20000, 14));
  // A catalogue: English originals and their translations, half and half.
  std::vector<uint8_t> catalogue = kesto_test::MakePseudoText(2000, 15);
  Append(catalogue, kesto_test::MakeOtherLanguageText(2000, 16));
  CRobustText text(catalogue);
  const double marginAlone =
      text.LogLikelihood(english, kIso88591) - text.LogLikelihood(foreign, kIso88591);
  text.UseEnglish(CharsetFamily::Ascii, english);
  const double marginWithEnglish =
      text.LogLikelihood(english, kIso88591) - text.LogLikelihood(foreign, kIso88591);
  EXPECT_LT(marginWithEnglish, 0.0);
  EXPECT_LT(marginWithEnglish, marginAlone);
  // Plain English stays English.
  CRobustText plain(kesto_test::MakePseudoText(3000, 17));
  plain.UseEnglish(CharsetFamily::Ascii, english);
  EXPECT_GT(plain.LogLikelihood(english, kIso88591), plain.LogLikelihood(foreign, kIso88591));
}

TEST(RobustScoreTest, RunsOfDigitsAndPunctuationFavourNoModel) {
  // Subtitles: a few lines of one language among many timings. The model of
  // the other language saw timings in training; it must not win by them.
  std::vector<uint8_t> withTimings = kesto_test::MakeOtherLanguageText(20000, 20);
  Append(withTimings, Timings(500));
  const SequenceTables other = Train(withTimings);
  const SequenceTables prose = Train(kesto_test::MakePseudoText(20000, 21));
  std::vector<uint8_t> subtitles = Timings(200);
  Append(subtitles, kesto_test::MakePseudoText(300, 22));
  const CRobustText text(subtitles);
  EXPECT_GT(text.LogLikelihood(prose, kIso88591), text.LogLikelihood(other, kIso88591));
  // Timings alone: every model of the family alike.
  const CRobustText timings(Timings(50));
  EXPECT_GT(timings.EvidenceCount(), 0u);
  EXPECT_EQ(timings.LogLikelihood(prose, kIso88591), timings.LogLikelihood(other, kIso88591));
}

SequenceTables TrainEbcdic(const std::vector<uint8_t>& text) {
  constexpr uint8_t kEbcdicIgnoreSet[] = {0x40, 0x25, 0x0D, 0x05, 0};
  CStatistics model;
  CollectStatistics(model, kEbcdicIgnoreSet, text, 0.0);
  return SnapshotTables(model);
}

TEST(RobustScoreTest, EbcdicTextGoesToEbcdicModelsAndAsciiTextToAscii) {
  const SequenceTables ebcdic =
      TrainEbcdic(kesto_test::ToEbcdic(kesto_test::MakePseudoText(20000, 8)));
  const SequenceTables ascii = Train(kesto_test::MakePseudoText(20000, 8));

  const CRobustText ebcdicText(kesto_test::ToEbcdic(kesto_test::MakePseudoText(1000, 9)));
  EXPECT_GT(ebcdicText.LogLikelihood(ebcdic, kEbcdic37),
            ebcdicText.LogLikelihood(ascii, kIso88591));
  const CRobustText asciiText(kesto_test::MakePseudoText(1000, 9));
  EXPECT_GT(asciiText.LogLikelihood(ascii, kIso88591), asciiText.LogLikelihood(ebcdic, kEbcdic37));
}

TEST(RobustScoreTest, EbcdicSignsOfTheTextsOwnCharsetDecideBetweenEbcdicCharsets) {
  // The same prose, without signs, trained as cp037 and as cp500: the letters
  // agree, the brackets of configuration files do not. cp037 writes [ ] at
  // 0xBA 0xBB (cp500 reads them as the not sign and the bar); cp500 writes
  // them at 0x4A 0x5A (cp037 reads the cent sign and the exclamation mark).
  const SequenceTables prose =
      TrainEbcdic(kesto_test::ToEbcdic(kesto_test::MakePseudoText(20000, 10)));
  struct Case {
    int32_t Writer;
    uint8_t Open;
    uint8_t Close;
    int32_t Other;
  };
  for (const Case& c :
       {Case{kEbcdic37, 0xBA, 0xBB, kEbcdic500}, Case{kEbcdic500, 0x4A, 0x5A, kEbcdic37}}) {
    std::vector<uint8_t> config;
    for (uint32_t section = 0; section < 8; ++section) {
      config.push_back(c.Open);
      Append(config, kesto_test::ToEbcdic(kesto_test::MakePseudoText(12, 20 + section)));
      config.push_back(c.Close);
      config.push_back(0x25);
      Append(config, kesto_test::ToEbcdic(kesto_test::MakePseudoText(80, 40 + section)));
    }
    const CRobustText text(config);
    EXPECT_GT(text.LogLikelihood(prose, c.Writer), text.LogLikelihood(prose, c.Other)) << c.Writer;
  }
}

TEST(RobustScoreTest, FrequenciesThatAreNotFinitePositiveNumbersCountAsMissing) {
  const std::vector<uint8_t> text = Bytes("abcabcabd");
  const CRobustText robust(text);
  const SequenceTables empty;
  const double missing = robust.LogLikelihood(empty, kIso88591);
  EXPECT_TRUE(std::isfinite(missing));
  for (const double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -1.0, 0.0, -0.0}) {
    SequenceTables hostile;
    hostile[0] = {{'a', value}, {'b', value}, {'c', value}};
    hostile[1] = {{'a' | 'b' << 8, value}, {'b' | 'c' << 8, value}};
    hostile[2] = {{'a' | 'b' << 8 | 'c' << 16, value}};
    EXPECT_EQ(robust.LogLikelihood(hostile, kIso88591), missing) << value;
  }
  SequenceTables huge;
  huge[0] = {{'c', 1e300}};
  huge[1] = {{'b' | 'c' << 8, 1e300}};
  huge[2] = {{'a' | 'b' << 8 | 'c' << 16, 1e300}};
  EXPECT_TRUE(std::isfinite(robust.LogLikelihood(huge, kIso88591)));
  EXPECT_GT(robust.LogLikelihood(huge, kIso88591), missing);
}

// A run counts once per kilobyte, so boilerplate does not outweigh varied prose.
TEST(RobustScoreTest, EvidenceIsEachRunOfThreeBytesPerKilobyteEndingInNeitherSpaceNorMarkup) {
  struct EvidenceCase {
    std::string Text;
    uint64_t Count;
  };
  const std::vector<EvidenceCase> cases = {
      {"", 0},
      {"ab", 0},
      {"abc", 1},
      {"abcd", 2},
      {"ab cd", 2},
      {" \t\r\n\x01\x7F  ", 0},
      {"<p></p>", 0},
      {"<p>abc</p>", 2},
      {std::string("ab\0cd", 5), 2},
      {"aaaaaa", 1},
      {"abcabcabc", 3},
      {"msgid msgid msgid", 5},
      // Once per kilobyte: positions 2-1023, 1024-2047 and 2048-2999.
      {std::string(3000, 'a'), 3},
  };
  for (const EvidenceCase& c : cases) {
    EXPECT_EQ(CRobustText(Bytes(c.Text)).EvidenceCount(), c.Count) << c.Text;
  }
}

TEST(RelativeLikelihoodsTest, AreLikelihoodsPerRunOfEvidenceRelativeToTheBest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> relative = RelativeLikelihoods({{-10.0, -20.0, -10.5, nan}}, 10);
  ASSERT_EQ(relative.size(), 4u);
  EXPECT_EQ(relative[0], 1.0);
  EXPECT_DOUBLE_EQ(relative[1], std::exp(-1.0));
  EXPECT_DOUBLE_EQ(relative[2], std::exp(-0.05));
  EXPECT_EQ(relative[3], 0.0);
  EXPECT_EQ(RelativeLikelihoods({{-3.0, -7.0}}, 0), (std::vector<double>{1.0, 1.0}));
  EXPECT_TRUE(RelativeLikelihoods({}, 5).empty());
}

}  // namespace
