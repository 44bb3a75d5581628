// Tests of CSequenceCounts against counting by the definition, one map per
// sequence length.
#include "stats/sequence_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tests/stats/pseudo_text.h"

namespace {

using Counts = std::map<uint32_t, uint32_t>;

std::array<Counts, 3> ReferenceCounts(const std::vector<uint8_t>& text,
                                      const std::vector<uint8_t>& ignoreSet) {
  // Byte 0 counts as ignored even when the set leaves it out, so a zero byte in the text never
  // starts or extends a sequence.
  std::array<bool, 256> ignored{};
  ignored[0] = true;
  // The set ends at its first 0, as the sets built below do, so no byte after that terminator is
  // marked.
  for (const uint8_t b : ignoreSet) {
    if (b == 0) {
      break;
    }
    ignored[b] = true;
  }
  std::array<Counts, 3> counts;
  for (size_t p = 0; p + 4 < text.size(); ++p) {
    uint32_t key = 0;
    // A sequence stops at its first ignored byte: with a space ignored, "a b" at p gives the
    // single 'a' but no pair or triple from p. Keys are little-endian, the byte at p lowest.
    for (size_t n = 0; n < 3 && !ignored[text[p + n]]; ++n) {
      key |= static_cast<uint32_t>(text[p + n]) << (8 * n);
      ++counts[n][key];
    }
  }
  return counts;
}

// Turns the counter into the same three maps, leaving out zero counts because the reference never
// stores a key it did not count. Triples come only through ForEachTriple, which must list each key
// once.
std::array<Counts, 3> MapsOf(const CSequenceCounts& counts) {
  std::array<Counts, 3> maps;
  for (uint32_t key = 0; key < 256; ++key) {
    if (counts.Singles()[key] != 0) {
      maps[0][key] = counts.Singles()[key];
    }
  }
  for (uint32_t pair = 0; pair < CSequenceCounts::kPairCount; ++pair) {
    if (counts.Pairs()[pair] == 0) {
      continue;
    }
    maps[1][pair] = counts.Pairs()[pair];
  }
  counts.ForEachTriple([&maps](uint32_t key, uint32_t count) {
    EXPECT_TRUE(maps[2].emplace(key, count).second) << "triple listed twice: " << key;
  });
  return maps;
}

// Bytes 1 to 0x20 ignored, then the terminating 0.
std::vector<uint8_t> DefaultIgnoreSet() {
  std::vector<uint8_t> set;
  for (uint8_t b = 1; b <= 0x20; ++b) {
    set.push_back(b);
  }
  set.push_back(0);
  return set;
}

TEST(CSequenceCounts, MatchesTheDefinitionOnRandomTexts) {
  std::mt19937 random(2024);
  int dense = 0;
  int sparse = 0;
  for (int round = 0; round < 400; ++round) {
    // Alternate narrow alphabets (sequences repeat, runs of one byte) with
    // every byte value (thousands of pairs); tiny texts every few rounds.
    const int alphabet = round % 2 == 0 ? 2 + round % 9 : 256;
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    const size_t maxLength = round % 5 == 0 ? 8 : 3000;
    std::vector<uint8_t> text(std::uniform_int_distribution<size_t>(0, maxLength)(random));
    for (uint8_t& b : text) {
      const int v = pick(random);
      // In a narrow alphabet v = 0 gives a zero byte and v = 1 a space, so both ignored bytes
      // occur. Other letters spread upward: v = 2 gives 0x68 and v = 9 gives 0xFB, still below
      // 256.
      b = alphabet == 256 ? static_cast<uint8_t>(v)
          : v == 0        ? 0
          : v == 1        ? ' '
                          : static_cast<uint8_t>(0x3E + v * 21);
    }
    std::vector<uint8_t> ignoreSet;
    for (int b = 1; b < 256; ++b) {
      // Every third round ignores about one byte in four, which cuts sequences short often; the
      // other rounds ignore about one in forty.
      if (random() % (round % 3 == 0 ? 4 : 40) == 0) {
        ignoreSet.push_back(static_cast<uint8_t>(b));
      }
    }
    ignoreSet.push_back(0);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << text.size() << " bytes");
    const CSequenceCounts counts(text, ignoreSet.data());
    ASSERT_EQ(MapsOf(counts), ReferenceCounts(text, ignoreSet));
    // Tallies which way the triples were counted, so that the checks after the loop know both ways
    // were covered.
    ++(counts.CountsTriplesDensely() ? dense : sparse);
  }
  // Narrow alphabets fit the dense blocks; a few thousand bytes over every
  // byte value meet too many pairs and are counted sparsely.
  EXPECT_GT(dense, 100);
  EXPECT_GT(sparse, 50);
}

TEST(CSequenceCounts, MatchesTheDefinitionOnProse) {
  const std::vector<uint8_t> text = kesto_test::MakePseudoText(200000, 5);
  const std::vector<uint8_t> ignoreSet = DefaultIgnoreSet();
  const CSequenceCounts counts(text, ignoreSet.data());
  EXPECT_TRUE(counts.CountsTriplesDensely());
  const std::array<Counts, 3> maps = MapsOf(counts);
  EXPECT_EQ(maps, ReferenceCounts(text, ignoreSet));
  EXPECT_GT(maps[2].size(), 1000u);  // varied enough to fill many blocks
}

}  // namespace
