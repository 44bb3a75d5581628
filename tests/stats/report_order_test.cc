// Tests of the order of a detect report.
#include "stats/report_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An infinite score must still rank first among numbers, and one above another infinity only when
// it is positive.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double, which checks that a score only just above zero still ranks above
// 0.0 and -0.0.
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

// Sets only the charset id and score, so any other field keeps its default and the order can
// depend only on these two.
DetectResult WithScore(double score, int32_t charsetId = 0) {
  DetectResult result;
  result.CharsetId = charsetId;
  result.Score = score;
  return result;
}

// Expected is the sign CompareResults must return: -1 when A goes first, 1 when B goes first, 0
// when neither does.
struct CompareCase {
  double A;
  double B;
  int Expected;
};

TEST(CompareResultsTest, PutsHigherScoresFirstAndNaNLast) {
  const std::vector<CompareCase> cases = {
      {2.0, 1.0, -1},
      {1.0, 2.0, 1},
      {1.0, 1.0, 0},
      {0.0, -0.0, 0},
      {-0.0, 0.0, 0},
      {0.0, kDenormal, 1},
      {-1.0, -2.0, -1},
      {kInf, 1e308, -1},
      {1e308, kInf, 1},
      {-kInf, -1e308, 1},
      {kInf, kInf, 0},
      {-kInf, -kInf, 0},
      {kInf, -kInf, -1},
      // NaN comes after every number, infinities included.
      {kNaN, 1.0, 1},
      {1.0, kNaN, -1},
      {kNaN, kInf, 1},
      {-kInf, kNaN, -1},
      {kNaN, 0.0, 1},
      {kNaN, kNaN, 0},
      {-kNaN, kNaN, 0},
      {kNaN, -kNaN, 0},
  };
  for (const CompareCase& c : cases) {
    // The sign is printed because -0.0 and -NaN can print just like 0.0 and NaN.
    EXPECT_EQ(CompareResults(WithScore(c.A), WithScore(c.B)), c.Expected)
        << "a " << c.A << (std::signbit(c.A) ? " (sign set)" : "") << ", b " << c.B;
  }
}

// Ids and languages differ, yet the comparison must see equal scores and answer 0 both ways.
TEST(CompareResultsTest, LooksOnlyAtTheScore) {
  DetectResult a = WithScore(5.0, 3);
  a.Language.Bytes = {'A', 'A', 'A', 0};
  DetectResult b = WithScore(5.0, 50);
  b.Language.Bytes = {'Z', 'Z', 'Z', 'Z'};
  EXPECT_EQ(CompareResults(a, b), 0);
  EXPECT_EQ(CompareResults(b, a), 0);
}

// "a before b" must be a strict weak ordering on every score, or sorting with
// it is undefined.
TEST(CompareResultsTest, IsAStrictWeakOrderingOnEveryScore) {
  // NaN appears twice and -NaN once, so duplicate and sign-set NaNs go through every check; 13
  // scores give 2197 triples below.
  const std::vector<double> scores = {kNaN,       -kNaN, kInf, -kInf,  0.0,   -0.0, kDenormal,
                                      -kDenormal, 1.0,   -1.0, 385.33, 1e308, kNaN};
  const auto before = [](double a, double b) {
    return CompareResults(WithScore(a), WithScore(b)) < 0;
  };
  // Neither goes before the other: 0.0 with -0.0, or NaN with -NaN.
  const auto equivalent = [&](double a, double b) { return !before(a, b) && !before(b, a); };
  for (const double a : scores) {
    // Irreflexive: no score goes before itself.
    EXPECT_FALSE(before(a, a)) << a;
    for (const double b : scores) {
      // The answer is the same seen from either side.
      EXPECT_EQ(CompareResults(WithScore(a), WithScore(b)),
                -CompareResults(WithScore(b), WithScore(a)))
          << a << " " << b;
      // Asymmetric: a before b rules out b before a.
      if (before(a, b)) {
        EXPECT_FALSE(before(b, a)) << a << " " << b;
      }
      for (const double c : scores) {
        // Transitive: a before b and b before c give a before c.
        if (before(a, b) && before(b, c)) {
          EXPECT_TRUE(before(a, c)) << a << " " << b << " " << c;
        }
        // Equivalence must be transitive too, or NaNs and signed zeros could split into groups
        // that sort inconsistently.
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c)) << a << " " << b << " " << c;
        }
      }
    }
  }
}

// The report order: numbers from the highest down, then every NaN; among
// equal scores (0.0 and -0.0 are equal, and so are all NaNs) the lower charset
// id first; records equal in both keep the order in which they came.
TEST(ReportsFirstTest, BreaksTiesByCharsetIdThenKeepsListOrder) {
  struct Record {
    double Score;
    int32_t CharsetId;
  };
  const std::vector<Record> records = {
      {1.0, 18}, {kNaN, 50}, {1.0, 0}, {2.0, 18}, {1.0, 18},  {-0.0, 50}, {-kNaN, 0},
      {0.0, 14}, {1.0, 0},   {2.0, 0}, {0.0, 50}, {kNaN, 50}, {kInf, 50}, {kInf, 18},
  };
  std::vector<DetectResult> results;
  for (size_t i = 0; i < records.size(); ++i) {
    DetectResult result = WithScore(records[i].Score, records[i].CharsetId);
    // The byte holds the record's place in the input, so the sorted order can be read back as
    // indices.
    result.Language.Bytes[0] = static_cast<uint8_t>(i);  // the place in the list
    results.push_back(result);
  }
  // Worked example: the four records scoring 1.0 come at indices 0 (id 18), 2 (id 0), 4 (id 18)
  // and 8 (id 0). The lower id goes first, giving 2 and 8, then 0 and 4; the stable sort keeps
  // each id's pair in input order.
  std::stable_sort(results.begin(), results.end(), ReportsFirst);
  const std::vector<int> expected = {13, 12,         // inf: ids 18, 50
                                     9,  3,          // 2: ids 0, 18
                                     2,  8,  0,  4,  // 1: ids 0, 0, 18, 18
                                     7,  5,  10,     // 0.0 and -0.0: ids 14, 50, 50
                                     6,  1,  11};    // NaN: ids 0, 50, 50
  std::vector<int> order;
  for (const DetectResult& result : results) {
    order.push_back(result.Language.Bytes[0]);
  }
  EXPECT_EQ(order, expected);
}

TEST(OrderForReportTest, ABestScoreOfExactlyZeroBecomesTheEnglishFallback) {
  std::vector<DetectResult> results = {WithScore(0.0, 18), WithScore(-0.0, 3), WithScore(kNaN, 1)};
  // Expected: -0.0 with id 3 ranks before 0.0 with id 18. The fallback takes first place with id
  // 50, leaving id 18 second and NaN third.
  OrderForReport(results, 50);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].CharsetId, 50);
  EXPECT_EQ(results[0].Language, kDefaultLanguageTag);
  EXPECT_EQ(results[0].Score, 100.0);
  EXPECT_EQ(results[1].CharsetId, 18);  // the rest keep their order and values
  EXPECT_TRUE(std::isnan(results[2].Score));

  // A best score that is not exactly zero leaves the single result alone: the smallest denormal, a
  // negative, NaN.
  for (const double best : {kDenormal, -1.0, kNaN}) {
    std::vector<DetectResult> kept = {WithScore(best, 18)};
    OrderForReport(kept, 50);
    EXPECT_EQ(kept[0].CharsetId, 18) << best;
  }
}

TEST(OneRecordPerLanguageTest, KeepsEachLanguagesBestScoreInOrderOfFirstAppearance) {
  const auto record = [](char language, double score, int32_t charsetId) {
    DetectResult result = WithScore(score, charsetId);
    result.Language.Bytes = {static_cast<uint8_t>(language), 0, 0, 0};
    return result;
  };
  // D keeps 2.0 over 1.0. E keeps 0.5, since a number outranks NaN. F keeps NaN, having nothing
  // else. Every record takes the charset id 90 passed here.
  const std::vector<DetectResult> languages =
      OneRecordPerLanguage({record('D', 1.0, 3), record('E', kNaN, 4), record('D', 2.0, 5),
                            record('E', 0.5, 6), record('F', kNaN, 7)},
                           90);
  ASSERT_EQ(languages.size(), 3u);
  const std::vector<std::pair<char, double>> expected = {{'D', 2.0}, {'E', 0.5}, {'F', kNaN}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(languages[i].Language.Bytes[0], expected[i].first);
    // CompareResults is used because NaN never equals NaN with ==, while CompareResults gives 0
    // for two NaNs.
    EXPECT_EQ(CompareResults(languages[i], WithScore(expected[i].second)), 0) << i;
    EXPECT_EQ(languages[i].CharsetId, 90);
  }
}

}  // namespace
