// The robust log-likelihood against a reference written here from its
// definition (robust_score.h), one model and one triple at a time: the engine
// scores many models side by side in vector lanes, cuts the text's triples
// into chunks and skips work where every lane of four agrees, and all of that
// must leave each log-likelihood what one plain loop gives, to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "charset/byte_classes.h"
#include "charset/charset_family.h"
#include "stats/collect.h"
#include "stats/english_aside.h"
#include "stats/markup.h"
#include "stats/ranking.h"
#include "stats/robust_constants.h"
#include "stats/robust_score.h"
#include "tests/platform/test_files.h"
#include "tests/stats/pseudo_text.h"
#include "tests/stats/raw_stat_file.h"

namespace {

constexpr int32_t kIso88591 = 0;
constexpr int32_t kKoi8R = 14;
constexpr int32_t kWindows1252 = 18;
constexpr int32_t kEbcdic37 = 56;
constexpr int32_t kEbcdic500 = 57;

using namespace robust;  // the model's constants

/// log(x) as the engine defines it: exponent * ln 2 + 2 atanh(t), t = (m - 1) / (m + 1)
/// for the mantissa m in [sqrt(2) / 2, sqrt(2)], atanh to the term in t^9.
double SeriesLog(double x) {
  const auto bits = std::bit_cast<uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  double mantissa = std::bit_cast<double>((bits & 0xFFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
  if (mantissa > 1.4142135623730951) {
    mantissa *= 0.5;
    ++exponent;
  }
  const double t = (mantissa - 1) / (mantissa + 1);
  const double t2 = t * t;
  const double series = 1 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9))));
  return exponent * 0.6931471805599453 + 2 * t * series;
}

/// A model's frequency of each key of each table: the later of two entries,
/// keys too long for the table left out, anything but a finite positive value 0.
struct ReferenceModel {
  explicit ReferenceModel(const SequenceTables& tables) {
    for (int n = 0; n < kTableCount; ++n) {
      for (const SequenceFrequency& entry : tables[n]) {
        if (IsSequenceKeyOf(n, entry.Key)) {
          Values[n][entry.Key] = entry.Value > 0 && entry.Value < INFINITY ? entry.Value : 0.0;
        }
      }
    }
  }

  double Of(int n, uint32_t key) const {
    const auto found = Values[n].find(key);
    return found == Values[n].end() ? 0.0 : found->second;
  }

  std::map<uint32_t, double> Values[kTableCount];
};

double Conditional(double numerator, double denominator) {
  return denominator > 0 ? std::min(numerator / denominator, 1.0) : 0.0;
}

/// The model's prediction of byte c after a and b.
double Prediction(const ReferenceModel& model, uint8_t a, uint8_t b, uint8_t c) {
  const uint32_t lead = a | uint32_t{b} << 8;
  const uint32_t tail = b | uint32_t{c} << 8;
  return kTripleWeight * Conditional(model.Of(2, lead | uint32_t{c} << 16), model.Of(1, lead)) +
         kPairWeight * Conditional(model.Of(1, tail), model.Of(0, b)) +
         kSingleWeight * std::min(model.Of(0, c), 1.0) + kFloor;
}

/// The text without markup, and each distinct triple whose last byte is
/// evidence (no white space or control), in the order of first occurrence,
/// with its weight: in how many kilobytes of the text (by the position of its
/// last byte) it occurs.
std::vector<std::pair<uint32_t, double>> ReferenceTriples(const std::vector<uint8_t>& text) {
  const std::vector<uint8_t> kept = RemoveMarkup(text);
  std::vector<uint32_t> order;
  std::map<uint32_t, std::set<size_t>> kilobytes;
  for (size_t p = 2; p < kept.size(); ++p) {
    if (kept[p] <= 0x20 || kept[p] == 0x7F) {
      continue;
    }
    const uint32_t key = kept[p - 2] | uint32_t{kept[p - 1]} << 8 | uint32_t{kept[p]} << 16;
    std::set<size_t>& where = kilobytes[key];
    if (where.empty()) {
      order.push_back(key);
    }
    where.insert(p / kBlockSize);
  }
  std::vector<std::pair<uint32_t, double>> triples;
  for (const uint32_t key : order) {
    triples.emplace_back(key, static_cast<double>(kilobytes[key].size()));
  }
  return triples;
}

/// The log-likelihood by the definition: for each of the text's triples, in
/// order, its weight times log p, p by the class of the last byte in the
/// model's charset and the triple's sharing in its family. `english` by family: the English model
/// that the background follows, if any.
double ReferenceLogLikelihood(const std::vector<std::pair<uint32_t, double>>& triples,
                              const SequenceTables& tables, int32_t charsetId,
                              const std::optional<SequenceTables> (&english)[2],
                              double (*log)(double)) {
  const ReferenceModel model(tables);
  const CharsetFamily family = GetCharsetFamily(charsetId);
  const std::optional<SequenceTables>& familyEnglish = english[static_cast<size_t>(family)];
  const std::optional<ReferenceModel> englishModel =
      familyEnglish ? std::optional<ReferenceModel>(*familyEnglish) : std::nullopt;
  const CByteClasses classes(charsetId);
  double sum = 0;
  for (const auto& [key, weight] : triples) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                              static_cast<uint8_t>(key >> 16)};
    bool shared = true;
    bool letter = false;
    for (const uint8_t byte : bytes) {
      shared = shared && IsSharedByte(family, byte);
      letter = letter || IsSharedLetter(family, byte);
    }
    double p = 0;
    switch (classes.Of(bytes[2])) {
      case ByteClass::Space:
        p = kSpace;
        break;
      case ByteClass::None:
        p = kNoCharacter;
        break;
      case ByteClass::Character:
        if (!shared) {
          p = Prediction(model, bytes[0], bytes[1], bytes[2]) +
              (IsPrintableAsciiInEbcdic(charsetId, bytes[2]) ? kEbcdicAsciiFloor : 0);
        } else if (!letter) {
          p = kBackground;
        } else {
          const double background =
              englishModel
                  ? kEnglishShare * Prediction(*englishModel, bytes[0], bytes[1], bytes[2]) +
                        (1 - kEnglishShare) * kBackground
                  : kBackground;
          p = kModelShare * Prediction(model, bytes[0], bytes[1], bytes[2]) +
              (1 - kModelShare) * background;
        }
        break;
    }
    sum += weight * log(p);
  }
  return sum;
}

constexpr uint8_t kIgnoreSet[] = {' ', '\n', '\t', '\r', 0};

SequenceTables Train(const std::vector<uint8_t>& text) {
  CStatistics model;
  CollectStatistics(model, kIgnoreSet, text, 0.0);
  return SnapshotTables(model);
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

/// Pseudo-prose in cp037.
std::vector<uint8_t> EbcdicProse(size_t size, uint32_t seed) {
  return kesto_test::ToEbcdic(kesto_test::MakePseudoText(size, seed));
}

/// Texts that reach every case of the definition.
std::vector<std::pair<std::string, std::vector<uint8_t>>> FixtureTexts() {
  std::vector<uint8_t> page = Bytes("<html><body><p class=\"x\">Prix: 12,50 &euro; ");
  const std::vector<uint8_t> prose = kesto_test::MakePseudoText(3000, 31);
  page.insert(page.end(), prose.begin(), prose.end());
  // Undefined bytes and C1 controls (0x81, 0x8D, 0x85), a no-break space, letters of
  // Windows-1252 (0x9C, 0x8A), digits and punctuation without letters.
  const std::vector<uint8_t> odd = Bytes(
      "na\x81ve \x8D\x85 caf\xE9\xA0noir \x9C\x8A\x9Cuvre 2024-12-12 10:00:00,000 --> ;;!! "
      "(1) [2] {3} \xFF\xFE\x80 abc\x7F\x01xyz");
  page.insert(page.end(), odd.begin(), odd.end());
  page.insert(page.end(), odd.begin(), odd.end());
  return {
      {"page", page},
      {"ebcdic prose", EbcdicProse(2000, 32)},
      {"no evidence", Bytes(" \t\r\n<p> </p>\x01\x7F  &amp; <!-- a comment -->")},
      {"three bytes", Bytes("abc")},
      {"random bytes", kesto_test::RandomBytes(5000, 33)},
  };
}

TEST(RobustReferenceTest, OneModelsLogLikelihoodIsTheDefinitionsToTheBit) {
  const SequenceTables english = Train(kesto_test::MakePseudoText(20000, 40));
  const SequenceTables ebcdicEnglish = Train(EbcdicProse(20000, 41));
  struct Model {
    std::string Name;
    SequenceTables Tables;
    int32_t CharsetId;
  };
  const std::vector<Model> models = {
      {"Latin-1 prose", Train(kesto_test::MakePseudoText(20000, 42)), kIso88591},
      {"Windows-1252 page", Train(FixtureTexts()[0].second), kWindows1252},
      {"KOI8-R random", Train(kesto_test::RandomBytes(20000, 43)), kKoi8R},
      {"EBCDIC prose", Train(EbcdicProse(20000, 44)), kEbcdic37},
      {"empty EBCDIC", SequenceTables{}, kEbcdic500},
  };
  for (const bool withEnglish : {false, true}) {
    const std::optional<SequenceTables> englishByFamily[2] = {
        withEnglish ? std::optional(english) : std::nullopt,
        withEnglish ? std::optional(ebcdicEnglish) : std::nullopt};
    for (const auto& [textName, text] : FixtureTexts()) {
      const std::vector<std::pair<uint32_t, double>> triples = ReferenceTriples(text);
      CRobustText robust(text);
      if (withEnglish) {
        robust.UseEnglish(CharsetFamily::Ascii, english);
        robust.UseEnglish(CharsetFamily::Ebcdic, ebcdicEnglish);
      }
      for (const Model& model : models) {
        SCOPED_TRACE(textName + " under " + model.Name + (withEnglish ? ", with English" : ""));
        const double got = robust.LogLikelihood(model.Tables, model.CharsetId);
        const double expected = ReferenceLogLikelihood(triples, model.Tables, model.CharsetId,
                                                       englishByFamily, SeriesLog);
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
            << got << " against " << expected;
        // The series is the natural logarithm to about 1e-9.
        const double withLibraryLog =
            ReferenceLogLikelihood(triples, model.Tables, model.CharsetId, englishByFamily,
                                   [](double x) { return std::log(x); });
        EXPECT_NEAR(got, withLibraryLog, 1e-8 * (1 + std::fabs(withLibraryLog)));
      }
      if (textName == "no evidence" || textName == "three bytes") {
        EXPECT_EQ(robust.EvidenceCount(), textName == "three bytes" ? 1u : 0u);
      }
    }
  }
}

struct File {
  std::string Name;
  LanguageTag Language;
  int32_t CharsetId;
  SequenceTables Tables;
};

/// Takes from `logLikelihoods` (of `files`, then an empty ISO-8859-1 file)
/// what the ranking's setting English aside takes (english_aside.h, with the
/// one-model likelihood, equal to the definition's as the test above shows);
/// the evidence that is left.
uint64_t SetEnglishAside(const std::vector<uint8_t>& bytes, const std::vector<File>& files,
                         const std::optional<SequenceTables> (&english)[2],
                         std::vector<double>& logLikelihoods) {
  std::vector<File> all = files;
  all.push_back({"l.dat", {}, kIso88591, {}});
  CRobustText text(bytes);
  auto useEnglish = [&english](CRobustText& target) {
    target.UseEnglish(CharsetFamily::Ascii, *english[0]);
    target.UseEnglish(CharsetFamily::Ebcdic, *english[1]);
  };
  useEnglish(text);
  auto best = [&](auto accept) {
    std::optional<size_t> found;
    for (size_t j = 0; j < all.size(); ++j) {
      if (accept(all[j]) && (!found || logLikelihoods[j] > logLikelihoods[*found])) {
        found = j;
      }
    }
    return found;
  };
  const LanguageTag kEnglish{{'E', 'N', 'G', 0}};
  const CharsetFamily family =
      GetCharsetFamily(all[*best([](const File&) { return true; })].CharsetId);
  auto inFamily = [family](const File& file) { return GetCharsetFamily(file.CharsetId) == family; };
  const size_t englishFile =
      *best([&](const File& file) { return file.Language == kEnglish && inFamily(file); });
  const size_t otherFile =
      *best([&](const File& file) { return file.Language != kEnglish && inFamily(file); });
  const std::optional<std::vector<bool>> runs = EnglishRuns(
      text, family, text.TripleTerms(all[englishFile].Tables, all[englishFile].CharsetId),
      text.TripleTerms(all[otherFile].Tables, all[otherFile].CharsetId));
  if (!runs) {
    return text.EvidenceCount();
  }
  CRobustText aside(text.KeptText(), *runs);
  useEnglish(aside);
  for (size_t j = 0; j < all.size(); ++j) {
    if (inFamily(all[j])) {
      logLikelihoods[j] -= aside.LogLikelihood(all[j].Tables, all[j].CharsetId);
    }
  }
  return text.EvidenceCount() - aside.EvidenceCount();
}

TEST(RobustReferenceTest, FilesRankedSideBySideGetTheLikelihoodsOfTheDefinition) {
  // Eleven files, more than a block of eight: both families and charsets whose
  // bytes differ in class, an English file of each family (the first of each
  // is the background), a file that cannot be read.
  kesto_test::CTempDirectory directory;
  const LanguageTag kEnglish{{'E', 'N', 'G', 0}};
  const LanguageTag kOther{{'X', 'X', 'X', 0}};
  const std::vector<File> files = {
      {"a.dat", kOther, kIso88591, Train(kesto_test::MakePseudoText(9000, 50))},
      {"b.dat", kEnglish, kEbcdic37, Train(EbcdicProse(9000, 51))},
      {"c.dat", kEnglish, kWindows1252, Train(kesto_test::MakePseudoText(9000, 52))},
      {"d.dat", kOther, kKoi8R, Train(kesto_test::RandomBytes(9000, 53))},
      {"e.dat", kEnglish, kIso88591, Train(kesto_test::MakePseudoText(9000, 54))},
      {"f.dat", kOther, kEbcdic500, Train(EbcdicProse(9000, 55))},
      {"g.dat", kOther, kWindows1252, Train(FixtureTexts()[0].second)},
      {"h.dat", kOther, kIso88591, SequenceTables{}},
      {"i.dat", kOther, kEbcdic37, Train(kesto_test::MakePseudoText(9000, 56))},
      {"j.dat", kOther, kKoi8R, Train(kesto_test::MakePseudoText(9000, 57))},
      {"k.dat", kOther, kWindows1252, Train(kesto_test::RandomBytes(9000, 58))},
  };
  std::vector<std::u16string> paths;
  for (const File& file : files) {
    CStatistics model;
    for (int n = 0; n < kTableCount; ++n) {
      for (const SequenceFrequency& entry : file.Tables[n]) {
        model.Tables[n].SetAt(entry.Key, entry.Value);
      }
    }
    ASSERT_TRUE(SaveStatistics(model, directory.Join16(file.Name), file.Language, file.CharsetId));
    paths.push_back(directory.Join16(file.Name));
  }
  kesto_test::WriteBytes(directory.Join("l.dat"), {'S', 'T', 'A', 'T'});  // no blocks: no entries
  paths.push_back(directory.Join16("l.dat"));
  paths.push_back(directory.Join16("missing.dat"));
  const std::vector<std::u16string_view> views(paths.begin(), paths.end());
  const std::optional<SequenceTables> english[2] = {files[2].Tables, files[1].Tables};

  std::vector<std::pair<std::string, std::vector<uint8_t>>> texts = FixtureTexts();
  // More distinct triples than are scored at once.
  texts.emplace_back("two chunks", kesto_test::RandomBytes(170'000, 59));
  for (const auto& [textName, text] : texts) {
    SCOPED_TRACE(textName);
    const CRobustText robust(text);
    if (robust.EvidenceCount() == 0) {
      continue;  // ranked plainly
    }
    const std::vector<std::pair<uint32_t, double>> triples = ReferenceTriples(text);
    std::vector<double> expected;
    for (const File& file : files) {
      expected.push_back(
          ReferenceLogLikelihood(triples, file.Tables, file.CharsetId, english, SeriesLog));
    }
    // l.dat loads, with empty tables, as ISO-8859-1.
    expected.push_back(
        ReferenceLogLikelihood(triples, SequenceTables{}, kIso88591, english, SeriesLog));
    const uint64_t evidence = SetEnglishAside(text, files, english, expected);
    expected = RelativeLikelihoods(expected, evidence);
    const std::vector<FileScore> got =
        RankStatisticsFiles(views, std::span<const uint8_t>(text), kStartWeights, Ranking::Robust);
    ASSERT_EQ(got.size(), paths.size());
    for (size_t j = 0; j < expected.size(); ++j) {
      EXPECT_EQ(got[j].Read, StatFileRead::Loaded) << j;
      EXPECT_EQ(std::bit_cast<uint64_t>(got[j].Score), std::bit_cast<uint64_t>(expected[j]))
          << j << ": " << got[j].Score << " against " << expected[j];
    }
    EXPECT_EQ(got.back().Read, StatFileRead::NotLoadable);
  }
}

}  // namespace
