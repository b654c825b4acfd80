#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSTimer, OneShotFiresOnceAtItsFireDate)
{
    TestEnvironment env;
    std::vector<double> fired;
    auto timer = NSTimer::scheduledTimer(0.5, NSTimer::Repeats::No, [&](NSTimer&) { fired.push_back(env.now()); });
    env.advance(0.49);
    EXPECT_TRUE(fired.empty());
    env.advance(2);
    EXPECT_EQ(fired, (std::vector<double> { 0.5 }));
    EXPECT_FALSE(timer->isValid());
}

TEST(NSTimer, RepeatingTimerFiresEveryIntervalUntilInvalidated)
{
    TestEnvironment env;
    int count = 0;
    std::weak_ptr<NSTimer> weak;
    {
        auto timer = NSTimer::scheduledTimer(0.1, NSTimer::Repeats::Yes, [&](NSTimer& t) {
            if (++count == 25)
                t.invalidate();
        });
        weak = timer;
    }
    env.advance(1.0);
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(weak.expired()); // the run loop retains a valid timer
    env.advance(10);
    EXPECT_EQ(count, 25);
    EXPECT_TRUE(weak.expired());
}

TEST(NSTimer, InvalidatedBeforeFiringNeverFires)
{
    TestEnvironment env;
    int count = 0;
    auto timer = NSTimer::scheduledTimer(1, NSTimer::Repeats::Yes, [&](NSTimer&) { ++count; });
    env.advance(1.5);
    timer->invalidate();
    env.advance(5);
    EXPECT_EQ(count, 1);
}

TEST(RunLoop, FrameCallbacksFallOnSixtiethsOfASecond)
{
    TestEnvironment env;
    std::vector<double> stamps;
    double target = 0;
    auto token = RunLoop::main().addFrameCallback([&](double timestamp, double next) {
        stamps.push_back(timestamp);
        target = next;
    });
    env.advance(1.0);
    ASSERT_EQ(stamps.size(), 60u);
    EXPECT_DOUBLE_EQ(stamps.front(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(stamps.back(), 1.0);
    EXPECT_DOUBLE_EQ(target, 61.0 / 60);

    token.reset();
    env.advance(1.0);
    EXPECT_EQ(stamps.size(), 60u);
}

TEST(RunLoop, FrameCountsFollowAdvancedTimeFromAnyPhase)
{
    TestEnvironment env;
    env.advance(0.01);
    int frames = 0;
    auto token = RunLoop::main().addFrameCallback([&](double, double) { ++frames; });
    env.advance(0.5);
    EXPECT_EQ(frames, 30);
    auto second = RunLoop::main().addFrameCallback([&](double, double) { ++frames; });
    env.advance(0.5);
    EXPECT_EQ(frames, 30 + 2 * 30);
}

TEST(RunLoop, FramesKeepComingPastTimesWhoseProductRoundsDown)
{
    TestEnvironment env;
    int frames = 0;
    auto token = RunLoop::main().addFrameCallback([&](double, double) { ++frames; });
    // 123/60 s and 490/60 s are among the frame times where time * 60 falls just short.
    env.advance(10);
    EXPECT_EQ(frames, 600);
}

} // namespace
