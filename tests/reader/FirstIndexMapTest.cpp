#include <gtest/gtest.h>

#include <vector>

#include "FirstIndexMap.h"

namespace velquin {
namespace {

// Keys whose slots a fixed public hash would put into one run of 64 slots (the multiplicative
// hash this map once used): inserting them one after the other made every insert walk the
// whole run, so opening such a stream took time growing with the square of its size.
std::vector<uint32_t> KeysSharingSlotsOfAFixedHash(size_t count, size_t capacity) {
  std::vector<uint32_t> keys;
  for (uint32_t key = 1; keys.size() < count; ++key)
    if (((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull >> 32) & (capacity - 1)) < 64) keys.push_back(key);
  return keys;
}

TEST(FirstIndexMap, ChosenKeysKeepProbesBoundedAndTheFirstIndex) {
  constexpr size_t kCount = 4096;
  const std::vector<uint32_t> keys = KeysSharingSlotsOfAFixedHash(kCount, 2 * kCount);
  FirstIndexMap map;
  map.Reset(kCount);
  for (uint32_t i = 0; i < kCount; ++i) map.InsertFirst(keys[i], i);
  for (uint32_t i = 0; i < kCount; ++i) map.InsertFirst(keys[i], kCount + i);  // later ones lose
  EXPECT_LE(map.LongestProbe(), FirstIndexMap::kMaxProbes);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(map.Find(keys[i]), i) << keys[i];
  EXPECT_EQ(map.Find(0), std::nullopt);
}

// Far more keys than the size given at Reset: the map grows and keeps every entry.
TEST(FirstIndexMap, GrowsPastTheExpectedCount) {
  FirstIndexMap map;
  map.Reset(0);
  for (uint32_t i = 0; i < 100000; ++i) map.InsertFirst(i * 7919u, i);
  for (uint32_t i = 0; i < 100000; ++i) ASSERT_EQ(map.Find(i * 7919u), i);
  EXPECT_EQ(map.Find(3), std::nullopt);
  FirstIndexMap empty;
  EXPECT_EQ(empty.Find(0), std::nullopt);
}

}  // namespace
}  // namespace velquin
