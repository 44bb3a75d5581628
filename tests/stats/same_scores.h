// Test support: two rankings of the same files compared file by file.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/file_scoring.h"

namespace kesto_test {

/// Expects the same outcome for every file: how it was read, its charset and
/// language, and its score bit for bit, but for the sign of a NaN, which the
/// optimiser may choose differently where 0 meets an infinity (it is printed,
/// not ranked).
inline void ExpectSameScores(const std::vector<FileScore>& got,
                             const std::vector<FileScore>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t j = 0; j < got.size(); ++j) {
    EXPECT_EQ(got[j].Read, expected[j].Read) << j;
    EXPECT_EQ(got[j].CharsetId, expected[j].CharsetId) << j;
    EXPECT_EQ(got[j].Language, expected[j].Language) << j;
    if (std::isnan(expected[j].Score)) {
      EXPECT_TRUE(std::isnan(got[j].Score)) << j << ": " << got[j].Score;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(got[j].Score), std::bit_cast<uint64_t>(expected[j].Score))
          << j << ": " << got[j].Score << " against " << expected[j].Score;
    }
  }
}

}  // namespace kesto_test
