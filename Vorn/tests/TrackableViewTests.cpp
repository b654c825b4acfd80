/*
 * Drives TrackableView from JavaScript and checks when its onStarted and onEnded events fire. The
 * fixture mounts views through the script-side `mount`, and `launch()` runs LaunchTasks on the
 * screen so that views get trackers. Each test compares the JSON log against `events(...)`,
 * advancing the test environment's clock in seconds where a rule waits. conditionOf reads a view's
 * single condition on the QueueManager queue. That lets a test check the thresholds that props
 * produce: the default scroll rule, the immediate time rule and the clamped values.
 */
#include "Vorn/LaunchTasks.h"
#include "Vorn/TrackableView.h"
#include "Vorn/ViewableConditions.h"

#include "framework/tests/RootScreenFixture.h"
#include "framework/RootView.h"
#include "framework/ScrollComponentView.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A 390 x 844 key window whose root screen shows the bundle's root view.
// JavaScript's `mount(props)` places a 100 x 100 trackable view at the top
// left of that root view and logs its events as ["started", payload] and
// ["ended", payload].
class TrackableViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.events = (props) => Object.assign({
                onStarted: (e) => log(["started", JSON.stringify(e)]),
                onEnded: (e) => log(["ended", JSON.stringify(e)]) }, props);
            globalThis.mount = (props, parent = root) => {
                const tag = host.views.create("TrackableView", events(props));
                host.views.insertChild(parent, tag, 0);
                host.views.setFrame(tag, 0, 0, 100, 100);
                return tag;
            };
        )");
    }

    // Draining after the launch task lets trackers attach and the first measurements run before
    // the test looks at the log.
    void launch()
    {
        LaunchTasks::perform(screen);
        env.runUntilIdle();
    }

    std::shared_ptr<TrackableView> viewFor(const Value& tag)
    {
        return std::dynamic_pointer_cast<TrackableView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    template <class Condition>
    std::shared_ptr<Condition> conditionOf(const std::shared_ptr<TrackableView>& view)
    {
        // Before launch() a view has no tracker, so this returns null.
        auto tracker = viewTracker(*view);
        if (!tracker)
            return nullptr;
        std::shared_ptr<Condition> condition;
        // The conditions are read synchronously on the tracking queue rather than on the test's
        // thread.
        QueueManager::queue()->sync([&] {
            // Only a tracker with exactly one condition yields it. With none or several, the
            // result is null and the callers' ASSERT_TRUE fails.
            if (tracker->conditions().size() == 1)
                condition = std::dynamic_pointer_cast<Condition>(tracker->conditions().front());
        });
        return condition;
    }

    // What was logged, as JSON.
    std::string log() { return logged().toJSON(); }
    // Builds the log expected for empty payloads. Each name becomes [name, "{}"], since the
    // logging handlers JSON.stringify the payload. For example, {"started"} gives
    // [["started","{}"]].
    static std::string events(std::initializer_list<const char*> names)
    {
        Value::Array list;
        for (const char* name : names)
            list.push_back(Value::Array { name, "{}" });
        return Value(list).toJSON();
    }

};

} // namespace

TEST_F(TrackableViewTest, ByDefaultTheScrollIdleRuleAt80PercentDecides)
{
    launch();
    const auto tag = run("globalThis.tag = mount({})");
    auto view = viewFor(tag);
    auto condition = conditionOf<ScrollViewableCondition>(view);
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->minPercentage(), 80);
    EXPECT_EQ(log(), events({ "started" })) << "the payload is an empty object";

    // In a 390-wide window a 100-wide view at x 311 shows 79 of its 100 points, 79%, below 80, so
    // it ends. At x 310 it shows 80, which meets the rule again.
    run("host.views.setFrame(tag, 390 - 79, 0, 100, 100)");
    EXPECT_EQ(log(), events({ "started", "ended" }));
    run("host.views.setFrame(tag, 390 - 80, 0, 100, 100)");
    EXPECT_EQ(log(), events({ "started", "ended", "started" }));
}

TEST_F(TrackableViewTest, TheTimeRuleWaitsTheVisibleDuration)
{
    launch();
    const auto tag = run("globalThis.tag = mount({ immediate: true })");
    auto condition = conditionOf<ImmediateViewableCondition>(viewFor(tag));
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->minPercentage(), 80);
    EXPECT_EQ(condition->minDuration(), 10);

    // 1500.7 becomes a minimum duration of 1500 milliseconds. The clock then has to reach 1.5
    // seconds before the view starts.
    run("host.views.update(tag, { visibleDuration: 1500.7, minPercentage: 50 })");
    condition = conditionOf<ImmediateViewableCondition>(viewFor(tag));
    EXPECT_EQ(condition->minDuration(), 1500);
    EXPECT_EQ(condition->minPercentage(), 50);
    // Events from the earlier state are cleared, so the log below holds only what the duration
    // produces.
    clearLog();
    env.advance(1.499);
    EXPECT_EQ(log(), "[]");
    env.advance(0.001);
    EXPECT_EQ(log(), events({ "started" }));
}

TEST_F(TrackableViewTest, ThresholdsOutsideTheRangeAreClamped)
{
    launch();
    // 120 is clamped down to 100, -3 up to 0, and a NaN duration becomes 0.
    EXPECT_EQ(conditionOf<ScrollViewableCondition>(viewFor(run("mount({ minPercentage: 120 })")))->minPercentage(), 100);
    EXPECT_EQ(conditionOf<ScrollViewableCondition>(viewFor(run("mount({ minPercentage: -3 })")))->minPercentage(), 0);
    EXPECT_EQ(conditionOf<ImmediateViewableCondition>(viewFor(run("mount({ immediate: true, visibleDuration: NaN })")))->minDuration(), 0);
    clearLog();

    // Wholly off screen, and still met on the first idle measurement.
    run("globalThis.hidden = host.views.create('TrackableView', events({ minPercentage: 0 }));"
        "host.views.insertChild(root, hidden, 0); host.views.setFrame(hidden, 0, 2000, 100, 100)");
    // With a threshold of 0, a view at y 2000, wholly off screen, is still met on its first idle
    // measurement.
    EXPECT_EQ(log(), events({ "started" }));
}

TEST_F(TrackableViewTest, InsideAScrollViewItStartsOnly300MillisecondsAfterTheScrollEnds)
{
    launch();
    run(R"(
        globalThis.scroll = host.views.create("ScrollView");
        host.views.insertChild(root, scroll, 0);
        host.views.setFrame(scroll, 0, 0, 390, 400);
        globalThis.tag = host.views.create("TrackableView", events({}));
        host.views.insertChild(scroll, tag, 0);
        host.views.setFrame(tag, 0, 1000, 390, 100);
    )");
    // The view sits at y 1000 in a 400-high scroll view, so it is out of sight until the content
    // is scrolled.
    auto component = std::dynamic_pointer_cast<ScrollComponentView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("scroll").asNumber())));
    ASSERT_TRUE(component);
    component->layoutIfNeeded();
    env.runUntilIdle();
    EXPECT_EQ(log(), "[]");

    // The offsets step from 100 to 800 every 0.05 seconds. At 800 the view, at 1000 to 1100, lies
    // wholly inside the visible 800 to 1200.
    for (double y = 100; y <= 800; y += 100) {
        component->scrollView()->setContentOffset(CGPointMake(0, y));
        env.advance(0.05);
    }
    EXPECT_EQ(log(), "[]") << "fully in sight, but still scrolling";
    // The last scroll was 0.05 + 0.249 = 0.299 seconds ago, and the next millisecond reaches the
    // 0.3-second wait.
    env.advance(0.249);
    EXPECT_EQ(log(), "[]");
    env.advance(0.001);
    EXPECT_EQ(log(), events({ "started" }));

    // At offset 650 the visible range is 650 to 1050, so half the view shows. That is below 80%,
    // and it ends without waiting for the scroll to stop.
    component->scrollView()->setContentOffset(CGPointMake(0, 650));
    env.runUntilIdle();
    EXPECT_EQ(log(), events({ "started", "ended" })) << "ends at the first measurement below, while scrolling";
}

TEST_F(TrackableViewTest, AModalScreenEndsTheViewingAndItsDismissalLetsItStartAgain)
{
    launch();
    run("mount({})");
    auto modal = UIViewController::create();
    modal->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    // A full-screen modal covers the root screen. A second of clock lets the animated presentation
    // finish and the view be measured as hidden.
    screen->presentViewController(modal, true);
    env.advance(1);
    EXPECT_EQ(log(), events({ "started", "ended" }));
    screen->dismissViewControllerAnimated(true);
    env.advance(1);
    EXPECT_EQ(log(), events({ "started", "ended", "started" }));
}

TEST_F(TrackableViewTest, ResigningActiveEndsAMetViewing)
{
    launch();
    run("mount({})");
    UIApplication::sharedApplication()->becomeActive();
    env.runUntilIdle();
    // After the view started while the app was active, resigning active ends that viewing.
    UIApplication::sharedApplication()->resignActive();
    env.runUntilIdle();
    EXPECT_EQ(log(), events({ "started", "ended" }));
}

// A props update replaces the condition. The replaced one, met, ends its
// viewing, and the new one judges the view's last measurement at once, so
// JavaScript hears the events in pairs and in step with the screen.
TEST_F(TrackableViewTest, APropsUpdateEndsTheMetViewingBeforeTheNewRuleStarts)
{
    launch();
    run("globalThis.tag = mount({})");
    // Only onStarted is replaced, so the old condition still reports its end through the kept
    // onEnded before the new one starts.
    run("host.views.update(tag, { onStarted: (e) => log('started again') })");
    EXPECT_EQ(log(), R"([["started","{}"],["ended","{}"],"started again"])");
    // Moving by one point keeps the view met, so the new condition sends nothing more.
    run("host.views.setFrame(tag, 0, 1, 100, 100)");
    EXPECT_EQ(log(), R"([["started","{}"],["ended","{}"],"started again"])") << "still met: nothing more";
}

TEST_F(TrackableViewTest, NothingIsSentBeforeTheLaunchTaskNorUntilTheNextPropsUpdate)
{
    run("globalThis.early = mount({})");
    // Mounted before the launch task, the view has no tracker.
    EXPECT_EQ(viewTracker(*viewFor(run("early"))), nullptr);
    launch();
    run("host.views.setFrame(early, 0, 1, 100, 100)");
    EXPECT_EQ(log(), "[]");
    // Only a props update gives the early view its condition, which then starts at once.
    run("host.views.update(early, { minPercentage: 50 })");
    EXPECT_EQ(log(), events({ "started" }));
}

TEST_F(TrackableViewTest, LaunchTasksMayRunAgainAndCopeWithAScreenWithoutAView)
{
    auto viewless = UIViewController::create();
    // A controller whose view was never loaded still enables tracking and is not made to load its
    // view.
    LaunchTasks::perform(viewless);
    EXPECT_TRUE(Glimmer::isEnabled());
    EXPECT_FALSE(viewless->isViewLoaded()) << "a screen's view is not loaded for tracking";
    launch();
    auto tracker = viewTracker(*rootView);
    ASSERT_TRUE(tracker);
    // Running the launch tasks again keeps the root view's existing tracker.
    launch();
    EXPECT_EQ(viewTracker(*rootView), tracker);
    run("mount({})");
    EXPECT_EQ(log(), events({ "started" }));
}

TEST_F(TrackableViewTest, AReleasedViewSendsNothingMore)
{
    launch();
    run("globalThis.tag = mount({ immediate: true, visibleDuration: 500 })");
    // Dropped before its 500-millisecond duration passes, the view logs nothing even a full second
    // later.
    run("host.views.drop(tag)");
    env.advance(1);
    EXPECT_EQ(log(), "[]");
}
