/*
 * Checks that a display link calls back at 60 Hz on the test clock: its timestamps, its pause
 * flag, and its ownership. Adding it to the run loop is what starts the frames, and adding it
 * twice does not double them. Once added, the run loop keeps it alive until invalidate() releases
 * both the link and its callback. Invalidating it before adding makes the add do nothing.
 */
#include "platform/quartzcore/CADisplayLink.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CADisplayLink, FiresSixtyTimesASecondWithFrameTimestamps)
{
    TestEnvironment env;
    std::vector<double> timestamps;
    std::vector<double> targets;
    auto link = CADisplayLink::create([&](CADisplayLink& link) {
        timestamps.push_back(link.timestamp());
        targets.push_back(link.targetTimestamp());
        EXPECT_DOUBLE_EQ(link.duration(), 1.0 / 60);
    });
    link->addToRunLoop();
    link->addToRunLoop(); // a second add does not double the frames

    env.advance(1.0);
    ASSERT_EQ(timestamps.size(), 60u);
    // The first frame comes one period in, and its target timestamp is one period later still, at
    // 2/60.
    EXPECT_DOUBLE_EQ(timestamps.front(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(timestamps.back(), 1.0);
    EXPECT_DOUBLE_EQ(targets.front(), 2.0 / 60);

    env.advance(0.5);
    // Half a second more adds 30 frames to the first 60.
    EXPECT_EQ(timestamps.size(), 90u);
}

TEST(CADisplayLink, NothingFiresBeforeItIsAddedOrWhilePaused)
{
    TestEnvironment env;
    int frames = 0;
    auto link = CADisplayLink::create([&](CADisplayLink&) { ++frames; });
    env.advance(0.5);
    EXPECT_EQ(frames, 0);

    link->addToRunLoop();
    link->setPaused(true);
    env.advance(0.5);
    EXPECT_EQ(frames, 0);

    link->setPaused(false);
    env.advance(0.5);
    EXPECT_EQ(frames, 30);
}

TEST(CADisplayLink, TheRunLoopRetainsItUntilInvalidateReleasesIt)
{
    TestEnvironment env;
    int frames = 0;
    auto captured = std::make_shared<int>();
    std::weak_ptr<int> weakCaptured = captured;
    std::weak_ptr<CADisplayLink> weakLink;
    {
        // The callback holds the only remaining reference to `captured` once the outer reset runs,
        // so its expiry shows that the callback was freed.
        auto link = CADisplayLink::create([&frames, captured](CADisplayLink& link) {
            if (++frames == 10)
                link.invalidate(); // from inside its own callback
        });
        captured.reset();
        weakLink = link;
        // When this scope ends the local `link` is released, so only the run loop keeps the link
        // alive.
        link->addToRunLoop();
    }
    env.advance(1.0);
    EXPECT_EQ(frames, 10);
    EXPECT_TRUE(weakLink.expired()) << "invalidate releases the run loop's hold";
    EXPECT_TRUE(weakCaptured.expired()) << "invalidate releases the callback";
}

TEST(CADisplayLink, InvalidateBeforeAddingMakesAddANoOp)
{
    TestEnvironment env;
    int frames = 0;
    auto link = CADisplayLink::create([&](CADisplayLink&) { ++frames; });
    link->invalidate();
    link->addToRunLoop();
    env.advance(1.0);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(link->isValid());
}
