/*
 * Tests NSCache eviction by count limit and by total cost limit. Both evict the least recently
 * used entry first. A lookup refreshes an entry, and a replacement takes on its new cost.
 */
#include "platform/foundation/NSCache.h"

#include <gtest/gtest.h>

#include <string>

TEST(NSCacheTest, ACountLimitDropsTheLeastRecentlyUsed)
{
    NSCache<std::string, int> cache;
    for (int i = 0; i < 5; ++i)
        cache.setObject("k" + std::to_string(i), std::make_shared<int>(i));
    EXPECT_EQ(cache.count(), 5u) << "no limit until one is set";

    // Lowering the limit evicts at once. k0 and k1 are the oldest, so they go.
    cache.setCountLimit(3);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_FALSE(cache.objectForKey("k0"));
    EXPECT_FALSE(cache.objectForKey("k1"));

    EXPECT_EQ(*cache.objectForKey("k2"), 2) << "a lookup makes k2 the most recent";
    // Order before this insert is k3, k4, k2 (k2 was just read). A fourth entry over the limit of
    // three evicts k3.
    cache.setObject("k5", std::make_shared<int>(5));
    EXPECT_FALSE(cache.objectForKey("k3"));
    EXPECT_TRUE(cache.objectForKey("k2"));

    cache.setObject("k4", std::make_shared<int>(40));
    EXPECT_EQ(*cache.objectForKey("k4"), 40) << "replaced in place";
    EXPECT_EQ(cache.count(), 3u);

    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(cache.objectForKey("k4"));
}

TEST(NSCacheTest, ATotalCostLimitDropsTheLeastRecentlyUsedUntilTheRestFits)
{
    NSCache<std::string, int> cache;
    cache.setTotalCostLimit(100);
    cache.setObject("a", std::make_shared<int>(1), 40);
    cache.setObject("b", std::make_shared<int>(2), 40);
    // Reading a makes b the least recent. Adding c brings the total to 40 + 40 + 30 = 110, over
    // 100, so b is evicted and 70 remains.
    cache.objectForKey("a");
    cache.setObject("c", std::make_shared<int>(3), 30);
    EXPECT_FALSE(cache.objectForKey("b")) << "the least recently used goes";
    EXPECT_TRUE(cache.objectForKey("a"));
    EXPECT_EQ(cache.totalCost(), 70u);

    // Replacing a at cost 5 gives 5 + 30 = 35.
    cache.setObject("a", std::make_shared<int>(10), 5);
    EXPECT_EQ(cache.totalCost(), 35u) << "a replaced entry costs what it costs now";
    // Cost 101 exceeds the whole limit of 100, so the entry is refused without evicting a or c.
    cache.setObject("huge", std::make_shared<int>(4), 101);
    EXPECT_FALSE(cache.objectForKey("huge")) << "more than the whole limit is not kept";
    EXPECT_EQ(cache.count(), 2u) << "and leaves the rest";
    // Replacing a at cost 101 removes the old a as well, which leaves only c at cost 30.
    cache.setObject("a", std::make_shared<int>(11), 101);
    EXPECT_FALSE(cache.objectForKey("a")) << "nor does it stay under an old cost";
    EXPECT_EQ(cache.totalCost(), 30u);
    cache.removeAllObjects();

    // Adding e gives 60 + 60 = 120, over the limit of 100, so d is evicted. With the limit at 0
    // nothing is evicted, so f at cost 1000 joins e.
    cache.setObject("d", std::make_shared<int>(5), 60);
    cache.setObject("e", std::make_shared<int>(6), 60);
    cache.setTotalCostLimit(0);
    cache.setObject("f", std::make_shared<int>(7), 1000);
    EXPECT_EQ(cache.count(), 2u) << "no limit once it is 0";
    cache.removeAllObjects();
    EXPECT_EQ(cache.totalCost(), 0u);
}
