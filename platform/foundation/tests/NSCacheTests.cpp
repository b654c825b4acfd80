#include "platform/foundation/NSCache.h"

#include <gtest/gtest.h>

#include <string>

TEST(NSCacheTest, ACountLimitDropsTheLeastRecentlyUsed)
{
    NSCache<std::string, int> cache;
    for (int i = 0; i < 5; ++i)
        cache.setObject("k" + std::to_string(i), std::make_shared<int>(i));
    EXPECT_EQ(cache.count(), 5u) << "no limit until one is set";

    cache.setCountLimit(3);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_FALSE(cache.objectForKey("k0"));
    EXPECT_FALSE(cache.objectForKey("k1"));

    EXPECT_EQ(*cache.objectForKey("k2"), 2) << "a lookup makes k2 the most recent";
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
