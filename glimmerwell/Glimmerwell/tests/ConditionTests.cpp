/*
 * Tests the three condition kinds against scripted readings: an idle rule, a timed rule and a
 * viewing rule, each logging its callbacks into a shared Log. The fixture feeds each reading on
 * the viewability queue and drains the notices before every check. The tests cover threshold
 * clamping, NaN input, the unbroken-stretch rule, zero durations, released conditions and what
 * reset delivers.
 */
#include "glimmerwell/Glimmerwell/ScrollIdleCondition.h"
#include "glimmerwell/Glimmerwell/TrackingCondition.h"
#include "glimmerwell/Glimmerwell/ViewabilityCondition.h"
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"

#include <cmath>
#include <limits>

using namespace glimmertest;

namespace {

const ScrollState kIdle = ScrollState::idle();
const ScrollState kScrolling = ScrollState::scrolling(CGPointMake(0, -5));

// Each callback logs to the test (on the main queue, where callbacks come).
class IdleRule : public ScrollIdleCondition {
public:
    // Made only through create, so each rule is owned by a shared_ptr from the start.
    static std::shared_ptr<IdleRule> create(float minPercentage, Log& log) { return std::shared_ptr<IdleRule>(new IdleRule(minPercentage, log)); }

protected:
    void conditionMet() override { m_log.push_back("met"); }
    void conditionFailed() override { m_log.push_back("failed"); }

private:
    IdleRule(float minPercentage, Log& log)
        : ScrollIdleCondition(minPercentage)
        , m_log(log)
    {
    }
    Log& m_log;
};

class TimeRule : public ViewabilityCondition {
public:
    static std::shared_ptr<TimeRule> create(float minPercentage, int64_t minDuration, Log& log)
    {
        // A shared_ptr owner is needed because ViewabilityCondition calls shared_from_this and
        // weak_from_this.
        return std::shared_ptr<TimeRule>(new TimeRule(minPercentage, minDuration, log));
    }

protected:
    void conditionMet() override { m_log.push_back("met"); }
    void conditionFailed() override { m_log.push_back("failed"); }

private:
    TimeRule(float minPercentage, int64_t minDuration, Log& log)
        : ViewabilityCondition(minPercentage, minDuration)
        , m_log(log)
    {
    }
    Log& m_log;
};

class ViewingRule : public TrackingCondition {
public:
    static std::shared_ptr<ViewingRule> create(float minPercentage, int64_t minDuration, Log& log)
    {
        return std::shared_ptr<ViewingRule>(new ViewingRule(minPercentage, minDuration, log));
    }

protected:
    void conditionMet(double, int64_t visibleDuration, float maxPercentage) override
    {
        // Logs the visible duration in milliseconds and the maximum truncated to an integer, for
        // example "met 2000 max 95".
        m_log.push_back("met " + std::to_string(visibleDuration) + " max " + std::to_string(static_cast<int>(maxPercentage)));
    }
    void viewabilityStarted() override { m_log.push_back("started"); }
    void viewabilityEnded(double, double duration, float maxPercentage) override
    {
        // The duration is rounded with lround, so 1900.0 is logged as 1900.
        m_log.push_back("ended " + std::to_string(std::lround(duration)) + " max " + std::to_string(static_cast<int>(maxPercentage)));
    }

private:
    ViewingRule(float minPercentage, int64_t minDuration, Log& log)
        : TrackingCondition(minPercentage, minDuration)
        , m_log(log)
    {
    }
    Log& m_log;
};

class ConditionTest : public ::testing::Test {
protected:
    // Feeds one measurement on the viewability queue and delivers the notices.
    void feed(const std::shared_ptr<ViewCondition>& condition, const ScrollState& state, float percentage)
    {
        onQueue([&] { condition->evaluate(state, percentage); });
        // Delivers the notices the reading posted, so the log is complete when feed returns.
        env.runUntilIdle();
    }
    void reset(const std::shared_ptr<ViewCondition>& condition)
    {
        onQueue([&] { condition->reset(); });
        env.runUntilIdle();
    }

    TestEnvironment env;
    Log log;
};

} // namespace

TEST_F(ConditionTest, ThresholdsAreClampedToZeroToHundred)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given;
        float expected;
    };
    // Values above 100 become 100 and values below 0 become 0, while in-range values pass
    // unchanged, for all three rule kinds.
    for (const Case& c : { Case { 150, 100 }, Case { -5, 0 }, Case { 0, 0 }, Case { 42.5f, 42.5f } }) {
        EXPECT_EQ(IdleRule::create(c.given, log)->minPercentage(), c.expected);
        EXPECT_EQ(TimeRule::create(c.given, 10, log)->minPercentage(), c.expected);
        EXPECT_EQ(ViewingRule::create(c.given, 10, log)->minPercentage(), c.expected);
    }
    // NaN is not clamped and stays NaN, so it compares false with every reading.
    EXPECT_TRUE(std::isnan(IdleRule::create(nan, log)->minPercentage()));
    EXPECT_EQ(TimeRule::create(80, -7, log)->minDuration(), -7) << "durations are not clamped";
}

TEST_F(ConditionTest, ScrollIdleIsMetOnlyWhileNothingScrollsAndFailsAtOnce)
{
    auto condition = IdleRule::create(80, log);
    feed(condition, kScrolling, 90);
    EXPECT_TRUE(log.empty());
    // Reaching 80 % counts only while idle; the scrolling reading at 90 % left the log empty.
    feed(condition, kIdle, 90);
    EXPECT_EQ(log, Log { "met" });
    feed(condition, kIdle, 95);
    // A reading of 50 % fails the condition at once, with no delay.
    feed(condition, kScrolling, 50);
    EXPECT_EQ(log, (Log { "met", "failed" }));

    log.clear();
    auto always = IdleRule::create(0, log);
    feed(always, kIdle, 0);
    feed(always, kScrolling, 0);
    feed(always, kIdle, 0);
    EXPECT_EQ(log, Log { "met" }) << "a zero threshold is met at 0 % and never fails";
}

TEST_F(ConditionTest, NaNPercentagesAndThresholdsChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto condition = IdleRule::create(80, log);
    // A NaN reading is stored as the last percentage but triggers no callback.
    feed(condition, kIdle, nan);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(onQueue([&] { return std::isnan(condition->lastPercentage()); }));
    // With a NaN threshold neither 100 nor 0 compares as reaching it, so nothing is ever met.
    auto never = IdleRule::create(nan, log);
    feed(never, kIdle, 100);
    feed(never, kIdle, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ConditionTest, TheTimeRuleNeedsAnUnbrokenStretch)
{
    auto condition = TimeRule::create(80, 1000, log);
    feed(condition, kIdle, 85);
    env.advance(0.5);
    // Half a second in, 70 % falls below 80 and cancels the one-second wait, so the later 2
    // seconds bring nothing.
    feed(condition, kIdle, 70);
    env.advance(2);
    EXPECT_TRUE(log.empty()) << "a measurement below the threshold cancels the wait";

    feed(condition, kIdle, 85);
    env.advance(0.5);
    // The condition is already waiting, so this schedules no new task. The wait still ends one
    // second after the 85 % reading: 0.5 + 0.499 + 0.001.
    feed(condition, kScrolling, 90); // does not restart the wait
    env.advance(0.499);
    EXPECT_TRUE(log.empty());
    env.advance(0.001);
    EXPECT_EQ(log, Log { "met" });
    // 79 is below 80, so the met condition fails immediately.
    feed(condition, kIdle, 79);
    EXPECT_EQ(log, (Log { "met", "failed" }));
}

TEST_F(ConditionTest, AZeroDurationIsMetByTheQueuedTaskNotInsideEvaluate)
{
    auto condition = TimeRule::create(80, 0, log);
    const bool metInside = onQueue([&] {
        // Even with zero delay the success runs as a queued task, so isMet is still false right
        // after evaluate.
        condition->evaluate(kIdle, 90);
        return condition->isMet();
    });
    EXPECT_FALSE(metInside);
    env.runUntilIdle();
    EXPECT_EQ(log, Log { "met" });
}

TEST_F(ConditionTest, ViewingsReportTheirLengthAndAreMetInWholeSeconds)
{
    auto condition = ViewingRule::create(50, 1500, log);
    feed(condition, kIdle, 95);
    // 1.9 s of viewing reaches only one whole second, below the 1.5 s minimum, so only the start
    // and the end are logged.
    env.advance(1.9);
    feed(condition, kIdle, 10);
    EXPECT_EQ(log, (Log { "started", "ended 1900 max 95" })) << "1.9 s counts as one whole second";

    log.clear();
    feed(condition, kIdle, 85);
    env.advance(2.0);
    // 2.0 s reaches two whole seconds, so met is logged with 2000. The maximum stays 95 from the
    // earlier viewing, although this viewing peaked at 85.
    feed(condition, kIdle, 10);
    EXPECT_EQ(log, (Log { "started", "met 2000 max 95", "ended 2000 max 95" })) << "the maximum spans viewings";
}

TEST_F(ConditionTest, AReleasedConditionGetsNoNotices)
{
    auto condition = IdleRule::create(80, log);
    onQueue([&] { condition->evaluate(kIdle, 90); });
    // The condition is released before its notices are delivered, so the pending met notice is
    // dropped.
    condition.reset();
    env.runUntilIdle();
    EXPECT_TRUE(log.empty());

    auto waiting = TimeRule::create(80, 100, log);
    feed(waiting, kIdle, 90);
    // The condition is released while the wait runs, so the delayed task has nothing to notify.
    waiting.reset();
    env.advance(1);
    EXPECT_TRUE(log.empty());
}

// The tracker resets a condition just before it drops it. Every start a
// subclass has heard of is then ended, even though the condition is released
// right after the reset.
TEST_F(ConditionTest, ResetEndsWhatIsRunningAndTheNoticeOutlivesTheCondition)
{
    auto idle = IdleRule::create(80, log);
    feed(idle, kIdle, 90);
    // Reset runs on the queue, but the last reference goes before delivery; the failed notice
    // still arrives.
    onQueue([&] { idle->reset(); });
    idle.reset();
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "met", "failed" }));

    log.clear();
    auto timed = TimeRule::create(80, 100, log);
    feed(timed, kIdle, 90);
    // After 0.1 s the 100 ms wait has ended and the condition is met, so the reset reports a
    // failure.
    env.advance(0.1);
    onQueue([&] { timed->reset(); });
    timed.reset();
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "met", "failed" }));

    log.clear();
    auto waiting = TimeRule::create(80, 100, log);
    feed(waiting, kIdle, 90);
    // Reset comes before the 100 ms elapse, so the task is cancelled and no notice follows.
    reset(waiting);
    env.advance(1);
    EXPECT_TRUE(log.empty()) << "a wait is cancelled without any notice";

    auto unmet = IdleRule::create(80, log);
    // This condition was never met, so reset only cancels and posts nothing.
    feed(unmet, kIdle, 10);
    reset(unmet);
    EXPECT_TRUE(log.empty());

    auto viewing = ViewingRule::create(50, 1000, log);
    feed(viewing, kIdle, 90);
    // Met at one whole second (1000), then ended by the reset with the full 1200 ms viewed.
    env.advance(1.2);
    onQueue([&] { viewing->reset(); });
    // A second reference keeps the condition alive so its maximum can be read after the reset.
    auto stillHeld = viewing;
    viewing.reset();
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "started", "met 1000 max 90", "ended 1200 max 90" }));
    EXPECT_EQ(onQueue([&] { return stillHeld->maxPercentage(); }), 0) << "a reset clears the maximum";
}
