/*
 * Tests NSTimer and RunLoop frame callbacks on the test environment's virtual clock, which
 * env.advance moves forward while firing whatever falls due. A repeating timer fires at start plus
 * n times its interval, rounded once, not at a running sum. Frames fall on sixtieths of a second
 * counted from the clock's zero, rounded down to the nanosecond. A one-shot interval is rounded up
 * so the timer never fires before the time it was armed for.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NSTimer, OneShotFiresOnceAtItsFireDate)
{
    TestEnvironment env;
    std::vector<double> fired;
    auto timer = NSTimer::scheduledTimer(0.5, NSTimer::Repeats::No, [&](NSTimer&) { fired.push_back(env.now()); });
    env.advance(0.49);
    EXPECT_TRUE(fired.empty());
    // Going well past the fire date still gives a single fire, stamped at exactly 0.5, after which
    // the timer is no longer valid.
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
    // One second at 0.1-second intervals gives 10 fires, even though the local shared_ptr is gone.
    env.advance(1.0);
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(weak.expired()); // the run loop retains a valid timer
    // The 25th fire, at 2.5 s, invalidates the timer. The run loop then lets go of it, and with no
    // other owner it is destroyed.
    env.advance(10);
    EXPECT_EQ(count, 25);
    EXPECT_TRUE(weak.expired());
}

TEST(NSTimer, RepeatingFireDatesAreExactMultiplesOfTheInterval)
{
    struct Case {
        double interval;
        std::vector<double> steps;
        int expected;
    };
    // With an interval of 1/3 and a step of 0.999999999, the third fire date rounds to 1.0, which
    // lies past the clock, so only two fires happen. With 0.7 and four steps of 0.35, fires come
    // at 0.7 and 1.4. With 1e-3/7 over one second, 7000 fires come.
    const std::vector<Case> cases {
        { 0.1, { 0.3 }, 3 },
        { 0.1, { 0.1, 0.1, 0.1 }, 3 },
        { 0.1, { 100.0 }, 1000 },
        // Each fire date is n thirds rounded once, not a sum of n rounded thirds.
        { 1.0 / 3, { 1.0 }, 3 },
        { 1.0 / 3, { 10.0 }, 30 },
        { 1.0 / 3, { 0.999999999 }, 2 },
        { 1.0 / 3, { 0.25, 0.25, 0.25, 0.25, 9.0 }, 30 },
        { 0.7, { 0.35, 0.35, 0.35, 0.35 }, 2 },
        { 1e-3 / 7, { 1.0 }, 7000 },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        int count = 0;
        auto timer = NSTimer::scheduledTimer(c.interval, NSTimer::Repeats::Yes, [&](NSTimer&) { ++count; });
        for (double step : c.steps)
            env.advance(step);
        EXPECT_EQ(count, c.expected) << "interval " << c.interval;
        timer->invalidate();
    }
}

// Each fire is within a rounding of start + n × interval, however far n goes,
// and never before it by more than half a nanosecond.
TEST(NSTimer, RepeatingFiresStayWithinARoundingOfTheirExactTime)
{
    for (double interval : { 1.0 / 3, 0.1, 2.0 / 3, 1.0 / 60, 1e-3 / 7, 0.123456789123 }) {
        SCOPED_TRACE(interval);
        TestEnvironment env;
        // Starts 987,654,321 ns in, so start is not a round time.
        env.advance(Duration(987'654'321));
        const TimePoint start = Clock::current().now();
        std::vector<TimePoint> fired;
        auto timer = NSTimer::scheduledTimer(interval, NSTimer::Repeats::Yes, [&](NSTimer&) { fired.push_back(Clock::current().now()); });
        // 2000.5 intervals: fire 2000 is due, and fire 2001 is still half an interval away.
        env.advance(interval * 2000.5);
        timer->invalidate();
        ASSERT_EQ(fired.size(), 2000u);
        for (size_t i = 0; i < fired.size(); ++i) {
            // The exact fire time in nanoseconds, worked out in long double. A fire may come from
            // half a nanosecond before it to less than one nanosecond after it.
            const long double exact = static_cast<long double>(i + 1) * interval * 1e9L;
            const auto offset = static_cast<long double>((fired[i] - start).count());
            EXPECT_GE(offset, exact - 0.5L) << "fire " << i + 1;
            EXPECT_LT(offset, exact + 1.0L) << "fire " << i + 1;
        }
    }
}

TEST(NSTimer, AnInfiniteIntervalNeverFires)
{
    TestEnvironment env;
    int count = 0;
    // A billion seconds of advance still never reaches the first fire, and the timer stays valid.
    auto timer = NSTimer::scheduledTimer(std::numeric_limits<double>::infinity(), NSTimer::Repeats::Yes, [&](NSTimer&) { ++count; });
    env.advance(1e9);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
}

TEST(NSTimer, InvalidatedBeforeFiringNeverFires)
{
    TestEnvironment env;
    int count = 0;
    auto timer = NSTimer::scheduledTimer(1, NSTimer::Repeats::Yes, [&](NSTimer&) { ++count; });
    // One fire at 1.0. Invalidating at 1.5 cancels the fire due at 2.0.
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
    // Each call receives its own frame time and the time of the next frame.
    auto token = RunLoop::main().addFrameCallback([&](double timestamp, double next) {
        stamps.push_back(timestamp);
        target = next;
    });
    // Frames at 1/60 through 60/60 give 60 calls. After the last one, next is 61/60.
    env.advance(1.0);
    ASSERT_EQ(stamps.size(), 60u);
    EXPECT_DOUBLE_EQ(stamps.front(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(stamps.back(), 1.0);
    EXPECT_DOUBLE_EQ(target, 61.0 / 60);

    // Dropping the token removes the callback, so a further second adds no frames.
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
    // From 0.51 to 1.01 both callbacks get frames 31 through 60, 30 each.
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
    // Losing a frame at either of those times would give fewer than 600.
    EXPECT_EQ(frames, 600);
}

TEST(RunLoop, SixtyFramesInEverySecondFromAnyPhase)
{
    for (double phase : { 0.0, 0.0123, 0.5, 123.456789 }) {
        TestEnvironment env;
        env.advance(phase);
        int frames = 0;
        auto token = RunLoop::main().addFrameCallback([&](double, double) { ++frames; });
        env.advance(1.0);
        EXPECT_EQ(frames, 60) << "from " << phase;
        env.advance(59.0);
        EXPECT_EQ(frames, 3600) << "from " << phase;
    }
}

TEST(RunLoop, FrameTimesAreSixtiethsRoundedDownToTheNanosecond)
{
    // 1/60 s is 16,666,666.67 ns, rounded down to 16,666,666.
    EXPECT_EQ(RunLoop::frameTime(1).time_since_epoch().count(), 16'666'666);
    EXPECT_EQ(RunLoop::frameTime(60).time_since_epoch().count(), 1'000'000'000);
    // frameAfter of a frame's own time gives the next frame (59 to 60). One nanosecond before
    // frame 60 still gives 60.
    EXPECT_EQ(RunLoop::frameAfter(RunLoop::frameTime(59)), 60);
    EXPECT_EQ(RunLoop::frameAfter(RunLoop::frameTime(60) - Duration(1)), 60);
    // A frame number too large to convert gives kNever instead of overflowing.
    EXPECT_EQ(RunLoop::frameTime(std::numeric_limits<int64_t>::max()), kNever);
}

TEST(NSTimer, AddingAScheduledTimerAgainSchedulesItOnce)
{
    TestEnvironment env;
    int oneShot = 0, repeating = 0;
    auto once = NSTimer::scheduledTimer(0.5, NSTimer::Repeats::No, [&](NSTimer&) { ++oneShot; });
    // Adding an already scheduled one-shot timer again does not give it a second fire.
    RunLoop::main().addTimer(once, RunLoop::Mode::Common);
    auto every = NSTimer::scheduledTimer(0.25, NSTimer::Repeats::Yes, [&](NSTimer&) { ++repeating; });
    env.advance(0.3);
    // Added twice more at 0.3, after its first fire at 0.25, yet it is neither restarted nor
    // doubled.
    RunLoop::main().addTimer(every, RunLoop::Mode::Common);
    RunLoop::main().addTimer(every);
    env.advance(0.7);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeating, 4) << "fires at 0.25, 0.5, 0.75 and 1, on the first schedule's phase";
    every->invalidate();
}

// A timer armed for the seconds left until a deadline, read from the media
// time, fires at or after the deadline, never a nanosecond before it.
TEST(NSTimer, IntervalsRoundUpSoAFireNeverComesBeforeItsDeadline)
{
    TestEnvironment env;
    // Offsets the clock by 123,456,789 ns so that mediaTime is not a whole number of seconds.
    env.advance(Duration(123'456'789));
    for (double delay : { 1.0000000004, 0.8123456789012, 0.01, 1.1999999999999, 0.3333333333333333 }) {
        SCOPED_TRACE(delay);
        const double deadline = mediaTime() + delay;
        double firedAt = -1;
        // deadline - mediaTime() can come out slightly below the intended delay after double
        // rounding. Rounding the interval up is what keeps firedAt at or after deadline.
        auto timer = NSTimer::scheduledTimer(deadline - mediaTime(), NSTimer::Repeats::No, [&](NSTimer&) { firedAt = mediaTime(); });
        env.advance(1.5);
        EXPECT_GE(firedAt, deadline);
        // Late by less than 2 ns.
        EXPECT_LT(firedAt - deadline, 2e-9);
    }
    int fired = 0;
    // 1.0000000004 s is 1,000,000,000.4 ns. Rounded up, the fire falls at 1,000,000,001 ns, so one
    // billion nanoseconds is not enough and one more is.
    auto timer = NSTimer::scheduledTimer(1.0000000004, NSTimer::Repeats::No, [&](NSTimer&) { ++fired; });
    env.advance(Duration(1'000'000'000));
    EXPECT_EQ(fired, 0);
    env.advance(Duration(1));
    EXPECT_EQ(fired, 1);
}

} // namespace
