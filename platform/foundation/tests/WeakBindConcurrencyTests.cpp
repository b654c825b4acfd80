#include "platform/foundation/WeakBind.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

struct Owner {
    explicit Owner(std::atomic<bool>& destroyed)
        : destroyed(destroyed)
    {
    }
    ~Owner() { destroyed = true; }

    std::atomic<bool>& destroyed;
    int calls = 0; // only the queue touches it
};

// The main thread drops its reference while the queue works through blocks
// bound to the owner: whichever thread lets go last destroys it, and no
// block sees it destroyed.
TEST(WeakBind, OwnerDroppedOnTheMainThreadWhileAQueueRunsItsBlocks)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.weakbind");
    std::atomic<bool> destroyed { false };
    std::atomic<int> sawDestroyed { 0 };
    auto owner = std::make_shared<Owner>(destroyed);
    for (int i = 0; i < 200; ++i)
        queue->async(weakBind(owner, [&](Owner& live) {
            ++live.calls;
            if (live.destroyed)
                ++sawDestroyed;
        }));
    owner.reset();
    env.runUntilIdle();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(sawDestroyed, 0);
}

} // namespace
