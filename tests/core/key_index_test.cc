// Tests of CKeyIndex: dense ids in order of first insertion.
#include "core/key_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// A repeated key returns its first id and uses no new one, so the three distinct keys get 0, 1 and
// 2.
TEST(CKeyIndex, NumbersKeysInOrderOfFirstInsertion) {
  CKeyIndex index;
  EXPECT_EQ(index.Find(0), CKeyIndex::kAbsent);
  EXPECT_EQ(index.Insert(0x636261), 0u);
  EXPECT_EQ(index.Insert(0), 1u);
  EXPECT_EQ(index.Insert(0x636261), 0u);
  EXPECT_EQ(index.Insert(0xFFFFFFFFu), 2u);
  EXPECT_EQ(index.Find(0), 1u);
  EXPECT_EQ(index.Find(0xFFFFFFFFu), 2u);
  // This key has the bytes of the first key in reverse order and stays absent, so Find matches
  // whole keys.
  EXPECT_EQ(index.Find(0x616263), CKeyIndex::kAbsent);
  EXPECT_EQ(index.Keys(), (std::vector<uint32_t>{0x636261, 0, 0xFFFFFFFFu}));
}

TEST(CKeyIndex, KeepsEveryIdThroughGrowth) {
  // Far more keys than the initial slots, in a pattern that collides often.
  std::mt19937 random(7);
  std::unordered_map<uint32_t, uint32_t> ids;
  std::vector<uint32_t> order;
  CKeyIndex index;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t key = i % 3 == 0 ? static_cast<uint32_t>(i) << 12 : random() & 0xFFFFFF;
    // try_emplace gives a new key the map's current size, which is the next dense id, and keeps a
    // repeat's first id: that is the id Insert must return.
    const auto [entry, isNew] = ids.try_emplace(key, static_cast<uint32_t>(ids.size()));
    if (isNew) {
      order.push_back(key);
    }
    ASSERT_EQ(index.Insert(key), entry->second) << i;
  }
  EXPECT_EQ(index.Keys(), order);
  for (const auto& [key, id] : ids) {
    ASSERT_EQ(index.Find(key), id);
  }
  for (int i = 0; i < 10000; ++i) {
    // Inserted keys stay below 2^31 (199999 << 12 is about 8.2e8, and random keys are under 2^24),
    // so setting the top bit makes each probe a key never seen.
    const uint32_t key = random() | 0x80000000u;  // never inserted
    ASSERT_EQ(index.Find(key), CKeyIndex::kAbsent);
  }
}

}  // namespace
