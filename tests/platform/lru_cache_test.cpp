#include "engine/platform/lru_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::gfx::LruCache;

TEST(LruCache, EvictsLeastRecentlyUsedAndReportsEachValueOnce) {
    std::vector<int> evicted;
    {
        LruCache<std::string, int> cache(2, [&](int& v) { evicted.push_back(v); });
        cache.insert("a", 1);
        cache.insert("b", 2);
        ASSERT_NE(cache.find("a"), nullptr);  // "a" is now the most recent
        cache.insert("c", 3);                 // so "b" goes
        EXPECT_EQ(evicted, std::vector<int>{2});
        EXPECT_EQ(cache.find("b"), nullptr);
        EXPECT_EQ(*cache.find("a"), 1);
        EXPECT_EQ(*cache.find("c"), 3);

        cache.insert("a", 10);  // replacing frees the old value
        EXPECT_EQ(evicted, (std::vector<int>{2, 1}));
        EXPECT_EQ(cache.size(), 2u);
    }
    // The rest go when the cache dies.
    std::sort(evicted.begin() + 2, evicted.end());
    EXPECT_EQ(evicted, (std::vector<int>{2, 1, 3, 10}));
}

TEST(LruCache, ZeroCapacityStillHoldsTheLatest) {
    LruCache<int, int> cache(0);
    cache.insert(1, 1);
    cache.insert(2, 2);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.find(2), nullptr);
}

}  // namespace
