// Tests of the key lookup: every key of the set finds its id, whatever the
// set's size and however its keys collide; keys outside it find none.
#include "stats/key_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

TEST(KeyLookupTest, FindsTheIdOfEveryKeyAndNoneForOthers) {
  std::mt19937 random(7);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{5}, size_t{1000}, size_t{70000}}) {
    std::set<uint32_t> chosen;
    // Keys of the text's triples (below 2^24), and a few that differ only in
    // their high bits, whose hashes share the low bits.
    for (uint32_t high = 1; high <= 8 && chosen.size() < size; ++high) {
      chosen.insert(high << 24);
    }
    while (chosen.size() < size) {
      chosen.insert(random() & 0xFFFFFF);
    }
    const std::vector<uint32_t> keys(chosen.begin(), chosen.end());
    const CKeyLookup lookup(keys);
    for (uint32_t id = 0; id < keys.size(); ++id) {
      ASSERT_EQ(lookup.IdOf(keys[id]), id) << size;
    }
    for (int k = 0; k < 20000; ++k) {
      const uint32_t key = random() & 0x1FFFFFF;
      EXPECT_EQ(lookup.IdOf(key) != CKeyIndex::kAbsent, chosen.count(key) == 1) << key;
    }
  }
}

}  // namespace
