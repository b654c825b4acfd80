/*
 * Tests of how ViewTracker measures and reports. They cover clipping of visible percentage by
 * tracked ancestors, when start and end notices fire, how conditions are fed and reset, how
 * hiding, showing and app activation spread through the tree, and how parent and child links
 * survive removal, moves, release and reordering. Each test changes views on the main thread, runs
 * the environment until idle, and then reads tracker state through onQueue.
 */
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"

#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <numeric>

using namespace glimmertest;

namespace {

using ViewTrackerTest = TrackingTest;

} // namespace

// Before ignite, trackView makes no tracker, and ignite does not replay the earlier call. A call
// made after ignite does make one.
TEST(ViewTrackerBeforeIgnite, TrackViewDoesNothingNowOrLater)
{
    TestEnvironment env;
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    trackView(view, nullptr, {});
    EXPECT_EQ(viewTracker(*view), nullptr);
    Glimmer::ignite();
    env.runUntilIdle();
    EXPECT_EQ(viewTracker(*view), nullptr) << "calls made while tracking was off are not replayed";
    trackView(view, nullptr, {});
    // This is checked with no runUntilIdle, so the tracker is attached by the time trackView
    // returns.
    EXPECT_NE(viewTracker(*view), nullptr);
}

TEST_F(ViewTrackerTest, ASecondTrackViewKeepsTheTrackerAndResetsTheOldConditions)
{
    auto first = std::make_shared<RecordingCondition>();
    auto view = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "view", { first });
    auto tracker = viewTracker(*view);
    // Drains the first condition's log from the initial tracking, so only the reset remains to be
    // seen.
    first->take();

    auto second = std::make_shared<RecordingCondition>();
    auto otherListener = std::make_shared<RecordingListener>();
    trackView(view, otherListener, { second });
    env.runUntilIdle();
    EXPECT_EQ(viewTracker(*view), tracker);
    EXPECT_EQ(first->take(), Log { "reset" });
    // The 100 x 100 view lies wholly inside the 390 x 844 screen, and nothing is scrolling, hence
    // "idle 100".
    EXPECT_EQ(second->take(), Log { "idle 100" }) << "the new condition judges the last measurement at once";
    listener->log.clear();
    onQueue([&] { EXPECT_EQ(tracker->conditions(), std::vector<std::shared_ptr<ViewCondition>> { second }); });

    // Only otherListener gets the end notice here, which shows that the second trackView also
    // replaced the listener.
    tracker->hideTree();
    env.runUntilIdle();
    EXPECT_TRUE(listener->log.empty());
    EXPECT_EQ(otherListener->log.size(), 1u) << "the new listener hears the reset";

    auto scrollView = UIScrollView::create(CGRectMake(0, 0, 100, 100));
    root->view()->addSubview(scrollView);
    // A UIScrollView gets a ScrollTracker. A second trackView with conditions keeps that same
    // tracker rather than swapping in another.
    trackView(scrollView, nullptr, {});
    auto scrollTracker = viewTracker(*scrollView);
    EXPECT_NE(std::dynamic_pointer_cast<ScrollTracker>(scrollTracker), nullptr);
    trackView(scrollView, nullptr, { second });
    EXPECT_EQ(viewTracker(*scrollView), scrollTracker);
}

// Visible percentage is the share of the frame inside its parent's visible rectangle. For example,
// x 340 to 440 against a screen edge at 390 leaves 50 of 100 points, so 50. A frame starting at x
// -30 keeps 0 to 70, so 70. Frames at x 400 or y 900 lie wholly off screen and give 0.
TEST_F(ViewTrackerTest, ChildrenAreClippedByTheirParentsVisibleRectangle)
{
    struct Case {
        CGRect frame;
        float expected;
    };
    // The root screen is 390 x 844 at the origin.
    const Case cases[] = {
        { CGRectMake(0, 0, 100, 100), 100 },
        { CGRectMake(340, 0, 100, 100), 50 },
        { CGRectMake(-30, 0, 100, 100), 70 },
        { CGRectMake(400, 0, 100, 100), 0 },
        { CGRectMake(0, 900, 100, 100), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame);
        auto view = addTracked(root->view(), c.frame, "view");
        EXPECT_FLOAT_EQ(percentageOf(view), c.expected);
        // Each case's view is removed before the next is added, so the root keeps only the current
        // one.
        view->removeFromSuperview();
    }

    // The container spans y 744 to 944 and the screen ends at 844, so 100 of its 200 points show:
    // 50%.
    auto container = addTracked(root->view(), CGRectMake(0, 744, 200, 200), "container"); // half off screen
    // Inner spans y 794 to 894. Against the container's visible part, which ends at 844, it shows
    // 50 of 100 points. Against the container's full bounds it would show all 100.
    auto inner = addTracked(container, CGRectMake(0, 50, 100, 100), "inner");
    EXPECT_FLOAT_EQ(percentageOf(container), 50);
    EXPECT_FLOAT_EQ(percentageOf(inner), 50) << "clipped by the container's visible part, not its bounds";
}

// A clipping 50 x 50 untracked ancestor would leave 25% of the 100 x 100 view. The view still
// measures 100, and its parent tracker is the root's, because untracked views are skipped.
TEST_F(ViewTrackerTest, UntrackedAncestorsDoNotClip)
{
    auto untracked = UIView::create(CGRectMake(0, 0, 50, 50));
    untracked->setClipsToBounds(true);
    root->view()->addSubview(untracked);
    auto view = addTracked(untracked, CGRectMake(0, 0, 100, 100), "view");
    EXPECT_FLOAT_EQ(percentageOf(view), 100);
    auto tracker = viewTracker(*view);
    EXPECT_EQ(onQueue([&] { return tracker->parent(); }), viewTracker(*root->view()));
}

TEST_F(ViewTrackerTest, AZeroAreaFrameMeasuresZeroAndKeepsTheOldVisibleRectangle)
{
    auto container = addTracked(root->view(), CGRectMake(0, 0, 200, 200), "container");
    auto inner = addTracked(container, CGRectMake(0, 0, 100, 100), "inner");
    auto tracker = viewTracker(*container);
    ASSERT_FLOAT_EQ(percentageOf(container), 100);

    // A zero width makes the area zero, so the percentage is 0. The visible rectangle keeps its
    // earlier 200 x 200 value instead of shrinking.
    container->setFrame(CGRectMake(0, 0, 0, 200));
    env.runUntilIdle();
    EXPECT_FLOAT_EQ(percentageOf(container), 0);
    EXPECT_EQ(onQueue([&] { return tracker->visibleFrame(); }), CGRectMake(0, 0, 200, 200));
    // Inner moves to x 100 to 200. That lies inside the kept 200 x 200 rectangle, so it measures
    // 100, where a zero-width rectangle would give 0.
    inner->setFrame(CGRectMake(100, 0, 100, 100));
    env.runUntilIdle();
    EXPECT_FLOAT_EQ(percentageOf(inner), 100) << "children go on clipping against the old rectangle";
}

TEST_F(ViewTrackerTest, NoticesFollowTheRiseAboveAndTheFallToZero)
{
    // 100 x 100 at x = 390 - visible width.
    auto view = addTracked(root->view(), CGRectMake(390, 0, 100, 100), "view");
    // A frame at x 390 - width leaves exactly `width` of its 100 points on screen, so
    // showWidth(30) means 30%.
    auto showWidth = [&](double width) {
        view->setFrame(CGRectMake(390 - width, 0, 100, 100));
        env.runUntilIdle();
    };
    EXPECT_TRUE(listener->log.empty());
    // Going from 0 to 30 starts the view. Going to 50 sends nothing. Dropping to 0 sends an end
    // carrying the maximum, 50.
    showWidth(30);
    EXPECT_EQ(listener->log, Log { "start view" });
    showWidth(50);
    EXPECT_EQ(listener->log, Log { "start view" });
    showWidth(0);
    EXPECT_EQ(listener->log, (Log { "start view", "end view 50" }));
    // Since the maximum is kept, the second end still reports 50, even though this visit peaked at
    // 20.
    showWidth(20);
    showWidth(0);
    EXPECT_EQ(listener->log, (Log { "start view", "end view 50", "start view", "end view 50" })) << "the maximum is never reset";
}

TEST_F(ViewTrackerTest, ScrollingMeasurementsThatChangeNothingEvaluateNoCondition)
{
    auto condition = std::make_shared<RecordingCondition>();
    auto view = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "view", { condition });
    auto tracker = viewTracker(*view);
    condition->take();
    // The scrolling measurement leaves 100 unchanged and evaluates nothing. Each idle measurement
    // is evaluated even though 100 is unchanged, which gives two entries.
    onQueue([&] {
        tracker->updateViewability(ScrollState::scrolling(CGPointMake(0, 1)));
        tracker->updateViewability(ScrollState::idle());
        tracker->updateViewability(ScrollState::idle());
    });
    EXPECT_EQ(condition->take(), (Log { "idle 100", "idle 100" }));
}

TEST_F(ViewTrackerTest, AConditionGivenMidScrollIsFedTheScrollNotIdle)
{
    auto view = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "view", { std::make_shared<RecordingCondition>() });
    auto tracker = viewTracker(*view);
    // The percentage does not change while it scrolls.
    onQueue([&] { tracker->updateViewability(ScrollState::scrolling(CGPointMake(0, 1))); });
    auto replacement = std::make_shared<RecordingCondition>();
    // setConditions is called from the test thread, and runUntilIdle lets the queue feed the new
    // condition the stored scroll state and percentage.
    tracker->setConditions({ replacement });
    env.runUntilIdle();
    EXPECT_EQ(replacement->take(), Log { "scrolling(0,1) 100" });
}

TEST_F(ViewTrackerTest, ATrackerAttachedUnderAHiddenTreeIsMeasuredOnlyOnceItIsShown)
{
    auto container = addTracked(root->view(), CGRectMake(0, 0, 200, 200), "container");
    viewTracker(*container)->hideTree();
    env.runUntilIdle();
    listener->log.clear();

    auto condition = std::make_shared<RecordingCondition>();
    auto inner = addTracked(container, CGRectMake(0, 0, 100, 100), "inner", { condition });
    // Inner's tracker was attached under a hidden container, so it starts out not visible.
    onQueue([&] { EXPECT_FALSE(viewTracker(*inner)->isVisible()); });
    // While not visible, the percentage stays 0, even though the frame lies fully on screen.
    EXPECT_EQ(percentageOf(inner), 0);
    // Counted rather than compared whole, because only the absence of inner's start notice
    // matters.
    EXPECT_EQ(std::ranges::count(listener->log, std::string("start inner")), 0);
    EXPECT_EQ(std::ranges::count(condition->take(), std::string("idle 100")), 0) << "nobody sees it yet";

    // Showing the container also reveals inner, which is then measured. That gives its start
    // notice and the condition's "idle 100".
    viewTracker(*container)->showTree();
    env.runUntilIdle();
    EXPECT_EQ(listener->log.back(), "start inner");
    EXPECT_EQ(condition->take(), Log { "idle 100" });
}

TEST_F(ViewTrackerTest, MeasurementsWhileHiddenKeepZeroSoShowingStillStarts)
{
    auto condition = std::make_shared<RecordingCondition>();
    auto view = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "view", { condition });
    auto tracker = viewTracker(*view);
    tracker->hideTree();
    env.runUntilIdle();
    listener->log.clear();
    condition->take();

    // An activation remeasures while the screen is still covered.
    tracker->appDidBecomeActive();
    env.runUntilIdle();
    EXPECT_EQ(percentageOf(view), 0);
    EXPECT_TRUE(listener->log.empty());
    EXPECT_TRUE(condition->take().empty());

    // Because the hidden measurement stayed at 0, showing is still a rise above zero, and it both
    // starts the view and evaluates the condition.
    tracker->showTree();
    env.runUntilIdle();
    EXPECT_EQ(listener->log, Log { "start view" });
    EXPECT_EQ(condition->take(), Log { "idle 100" });
}

TEST_F(ViewTrackerTest, HidingResetsDescendantsFirstAndAlwaysSendsAnEndNotice)
{
    auto container = addTracked(root->view(), CGRectMake(0, 0, 200, 200), "container");
    auto inner = addTracked(container, CGRectMake(0, 0, 100, 100), "inner");
    listener->log.clear();

    viewTracker(*container)->hideTree();
    env.runUntilIdle();
    // Inner ends before its container, and each end carries the maximum it reached, which is 100
    // for both.
    EXPECT_EQ(listener->log, (Log { "end inner 100", "end container 100" }));
    // A second hide sends both end notices again, so the log grows from 2 entries to 4.
    viewTracker(*container)->hideTree();
    env.runUntilIdle();
    EXPECT_EQ(listener->log.size(), 4u) << "a second hide ends again";

    auto detached = UIView::create(CGRectMake(0, 0, 10, 10));
    // The detached view never joins the window, so its tracker is never measured, and hiding
    // reports a maximum of -1.
    track(detached, "never measured");
    viewTracker(*detached)->hideTree();
    env.runUntilIdle();
    EXPECT_EQ(listener->log.back(), "end never measured -1");
}

TEST_F(ViewTrackerTest, ShowingRevealsHiddenDescendantsButALayerChangeDoesNot)
{
    auto conditionOfInner = std::make_shared<RecordingCondition>();
    auto container = addTracked(root->view(), CGRectMake(0, 0, 200, 200), "container");
    auto inner = addTracked(container, CGRectMake(0, 0, 100, 100), "inner", { conditionOfInner });
    auto containerTracker = viewTracker(*container);
    auto innerTracker = viewTracker(*inner);
    containerTracker->hideTree();
    env.runUntilIdle();
    conditionOfInner->take();
    listener->log.clear();

    // Only the container itself is visible again: its layer change must not reveal the child.
    onQueue([&] { EXPECT_FALSE(containerTracker->isVisible()); });
    // Showing the container reveals its hidden child too, so both start.
    containerTracker->showTree();
    env.runUntilIdle();
    EXPECT_EQ(listener->log, (Log { "start container", "start inner" }));
    EXPECT_EQ(conditionOfInner->take(), Log { "idle 100" });

    // Inner is hidden again so the next step can check that a change above it does not reveal it.
    innerTracker->hideTree();
    env.runUntilIdle();
    conditionOfInner->take();
    // Moving the container 10 points keeps it on screen and remeasures it, but inner stays not
    // visible and is not evaluated.
    container->setFrame(CGRectMake(10, 0, 200, 200));
    env.runUntilIdle();
    onQueue([&] { EXPECT_FALSE(innerTracker->isVisible()); });
    EXPECT_TRUE(conditionOfInner->take().empty()) << "a hidden child is not measured by a layer change above it";
}

TEST_F(ViewTrackerTest, ResigningActiveEndsEveryTrackerAndBecomingActiveRemeasures)
{
    auto condition = std::make_shared<RecordingCondition>();
    auto onScreen = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "on", { condition });
    auto offScreen = addTracked(root->view(), CGRectMake(0, 900, 100, 100), "off");
    condition->take();
    auto app = UIApplication::sharedApplication();
    // The app is made active first and that work is drained, so the resign below starts from a
    // known state.
    app->becomeActive();
    env.runUntilIdle();
    condition->take();
    listener->log.clear();

    app->resignActive();
    env.runUntilIdle();
    // The order across trackers is not asserted, so the log is sorted before comparing.
    std::sort(listener->log.begin(), listener->log.end());
    // Resigning sends an end to every tracker, including the off-screen one with maximum 0, and
    // feeds the condition "idle 0".
    EXPECT_EQ(listener->log, (Log { "end off 0", "end on 100", "end root 100" }));
    EXPECT_EQ(condition->take(), Log { "idle 0" });
    listener->log.clear();

    app->becomeActive();
    env.runUntilIdle();
    std::sort(listener->log.begin(), listener->log.end());
    // Becoming active starts only the trackers that measure above 0. "off" still lies below the
    // screen and gets no start.
    EXPECT_EQ(listener->log, (Log { "start on", "start root" }));
    EXPECT_EQ(condition->take(), Log { "idle 100" });
}

TEST_F(ViewTrackerTest, RemovingDetachesSilentlyAndTheTrackerThenClipsAgainstItself)
{
    auto container = addTracked(root->view(), CGRectMake(0, 744, 200, 200), "container");
    auto inner = addTracked(container, CGRectMake(0, 0, 200, 200), "inner");
    // The container spans y 744 to 944, so inner, at y 0 to 200 within it, shows 50 of its 200
    // points.
    EXPECT_FLOAT_EQ(percentageOf(inner), 50);
    auto innerTracker = viewTracker(*inner);
    auto containerTracker = viewTracker(*container);
    listener->log.clear();

    inner->removeFromSuperview(); // the hook's removeNode waits for the queue
    // Both checks run before runUntilIdle, because removeFromSuperview already waited for the
    // queue to detach the tracker.
    EXPECT_EQ(onQueue([&] { return innerTracker->parent(); }), nullptr);
    EXPECT_TRUE(onQueue([&] { return containerTracker->children().empty(); }));
    env.runUntilIdle();
    // Detaching sends no end notice.
    EXPECT_TRUE(listener->log.empty());
    // With no parent tracker, inner measures against its own rectangle and reads 100.
    onQueue([&] { EXPECT_FLOAT_EQ(innerTracker->visiblePercentage(), 100); });
}

TEST_F(ViewTrackerTest, AViewMovedDirectlyKeepsItsOldParentTracker)
{
    auto first = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "first");
    auto second = addTracked(root->view(), CGRectMake(100, 0, 100, 100), "second");
    auto view = addTracked(first, CGRectMake(0, 0, 10, 10), "view");
    // The view is added straight to `second` without a separate removal, and its tracker keeps
    // `first` as its parent.
    second->addSubview(view);
    env.runUntilIdle();
    auto tracker = viewTracker(*view);
    EXPECT_EQ(onQueue([&] { return tracker->parent(); }), viewTracker(*first));
}

TEST_F(ViewTrackerTest, AnAncestorTrackedLaterDoesNotAdoptExistingTrackers)
{
    auto container = UIView::create(CGRectMake(0, 0, 200, 200));
    root->view()->addSubview(container);
    auto inner = addTracked(container, CGRectMake(0, 0, 100, 100), "inner");
    // Tracking the container after inner does not reparent inner's tracker, which stays under the
    // root's.
    track(container, "container");
    auto innerTracker = viewTracker(*inner);
    EXPECT_EQ(onQueue([&] { return innerTracker->parent(); }), viewTracker(*root->view()));
}

TEST_F(ViewTrackerTest, AReleasedViewTakesItsTrackerAndPendingNoticesWithIt)
{
    auto container = addTracked(root->view(), CGRectMake(0, 0, 200, 200), "container");
    auto view = addTracked(container, CGRectMake(0, 0, 100, 100), "view");
    std::weak_ptr<ViewTracker> tracker = viewTracker(*view);
    listener->log.clear();

    // hideTree runs on the queue, and the end notice it makes is then delivered on the main
    // thread.
    viewTracker(*view)->hideTree(); // its end notice is still to be delivered
    // Empty work waits until the queue has done the hide, so the end notice is pending but not yet
    // delivered.
    onQueue([] { });
    view->removeFromSuperview();
    view.reset();
    env.runUntilIdle();
    // Dropping the last reference to the view frees its tracker and drops its pending notice, so
    // the listener hears nothing. The parent's child list no longer holds it.
    EXPECT_TRUE(tracker.expired());
    EXPECT_TRUE(listener->log.empty());
    auto containerTracker = viewTracker(*container);
    EXPECT_TRUE(onQueue([&] { return containerTracker->children().empty(); }));
}

TEST_F(ViewTrackerTest, SiblingsAreVisitedInTheOrderTheyWereAdded)
{
    std::vector<std::shared_ptr<UIView>> views;
    std::vector<std::shared_ptr<ViewTracker>> trackers;
    for (int i = 0; i < 8; ++i) {
        views.push_back(addTracked(root->view(), CGRectMake(0, 0, 10, 10), std::to_string(i)));
        trackers.push_back(viewTracker(*views.back()));
    }
    auto rootTracker = viewTracker(*root->view());
    auto childrenIn = [&](std::vector<int> order) {
        std::vector<std::shared_ptr<ViewTracker>> expected;
        for (int i : order)
            expected.push_back(trackers[i]);
        return expected;
    };
    EXPECT_EQ(onQueue([&] { return rootTracker->children(); }), childrenIn({ 0, 1, 2, 3, 4, 5, 6, 7 }));

    // Adding a tracker that is already a child does not list it twice.
    onQueue([&] { rootTracker->addChild(trackers[2]); });
    // Removing view 3 and adding it back moves its tracker to the end of the root's list.
    views[3]->removeFromSuperview();
    root->view()->addSubview(views[3]);
    env.runUntilIdle();
    const auto order = childrenIn({ 0, 1, 2, 4, 5, 6, 7, 3 });
    EXPECT_EQ(onQueue([&] { return rootTracker->children(); }), order) << "a child added again is not repeated; one that came back is last";

    listener->log.clear();
    rootTracker->hideTree();
    env.runUntilIdle();
    // hideTree ends children in list order, then the root.
    EXPECT_EQ(listener->log, (Log { "end 0 100", "end 1 100", "end 2 100", "end 4 100", "end 5 100", "end 6 100", "end 7 100", "end 3 100", "end root 100" }));
}

// Rows leave a long list one by one, come back or die with their subtree,
// in an order that empties the list's entries in
// runs and singly: the rows left are still listed once each, in the order
// they were added.
TEST_F(ViewTrackerTest, RowsLeavingComingBackAndDyingKeepTheRestInOrder)
{
    // The list fills the screen, and 40 rows of 20 points span y 0 to 800, so every row measures
    // 100.
    auto list = addTracked(root->view(), CGRectMake(0, 0, 390, 844), "list");
    std::vector<std::shared_ptr<UIView>> rows;
    std::vector<std::weak_ptr<ViewTracker>> trackers;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(addTracked(list, CGRectMake(0, i * 20.0, 390, 20), std::to_string(i)));
        trackers.push_back(viewTracker(*rows.back()));
    }
    // A row with a tracked row of its own, released together.
    auto nested = addTracked(rows[39], CGRectMake(0, 0, 10, 10), "nested");
    // The test drops its own strong reference, so releasing rows[39] is what frees the nested
    // view.
    std::weak_ptr<ViewTracker> nestedTracker = viewTracker(*nested);
    nested.reset();
    std::vector<int> expected(40);
    std::iota(expected.begin(), expected.end(), 0);
    const auto listed = [&](const std::shared_ptr<UIView>& parent) {
        auto tracker = viewTracker(*parent);
        std::vector<int> found;
        for (const auto& child : onQueue([&] { return tracker->children(); })) {
            // Maps each child tracker back to its row index. Any tracker not among the rows
            // appears as -1, so the comparison fails.
            const auto row = std::ranges::find_if(trackers, [&](const auto& entry) { return entry.lock() == child; });
            found.push_back(row == trackers.end() ? -1 : static_cast<int>(row - trackers.begin()));
        }
        return found;
    };
    const auto leave = [&](int row) {
        // leave does not run until idle, so several removals build up before the tracker handles
        // them.
        rows[static_cast<size_t>(row)]->removeFromSuperview();
        std::erase(expected, row);
    };

    // Removing rows 0, 2, ..., 28 takes out 15 of the 40 entries.
    for (int row = 0; row < 30; row += 2)
        leave(row); // past half of the entries, they are dropped
    env.runUntilIdle();
    EXPECT_EQ(listed(list), expected);
    for (int row : { 4, 0 }) {
        list->addSubview(rows[static_cast<size_t>(row)]);
        expected.push_back(row);
    }
    // After 4 and 0 return, row 5 leaves, so the list reads 1, 3, 7, 9, ..., 29, 30 to 38 and 39,
    // then 4, 0.
    leave(5);
    env.runUntilIdle();
    EXPECT_EQ(listed(list), expected) << "those that came back are last";

    // The last row dies with its nested row; then most of the rest leave.
    rows[39]->removeFromSuperview();
    rows[39].reset();
    std::erase(expected, 39);
    env.runUntilIdle();
    EXPECT_TRUE(nestedTracker.expired());
    // Once these leave, 7, 30, 32, 34, 36, 38, 4 and 0 remain, in that order.
    for (int row : { 1, 3, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37 })
        leave(row);
    env.runUntilIdle();
    EXPECT_EQ(listed(list), expected);

    listener->log.clear();
    viewTracker(*list)->hideTree();
    env.runUntilIdle();
    Log ends;
    for (int row : expected)
        ends.push_back("end " + std::to_string(row) + " 100");
    ends.push_back("end list 100");
    // The end notices follow the remaining rows in list order, with the list's own end last.
    EXPECT_EQ(listener->log, ends) << "each row once, in order";
}

// Frames composed from the parent's match what converting each view's
// bounds up to the window gives, through transforms, untracked views
// between, a scroll view's content offset (moved by less than the throttle
// too) and a subtree built before it joined the window.
TEST_F(ViewTrackerTest, FramesFromTheParentsMatchTheConversionToTheWindow)
{
    auto scaled = UIView::create(CGRectMake(20, 30, 300, 400));
    scaled->setTransform(CGAffineTransformMakeScale(0.5, 0.75));
    root->view()->addSubview(scaled);
    track(scaled, "scaled");
    auto untracked = UIView::create(CGRectMake(7, 9, 200, 200));
    scaled->addSubview(untracked);
    auto inner = addTracked(untracked, CGRectMake(3, 5, 50, 60), "inner");
    auto scrollView = UIScrollView::create(CGRectMake(0, 100, 390, 300));
    scrollView->setContentSize(CGSizeMake(390, 3000));
    root->view()->addSubview(scrollView);
    track(scrollView, "scroll");
    auto row = addTracked(scrollView, CGRectMake(0, 250, 390, 100), "row");
    auto detached = UIView::create(CGRectMake(10, 500, 100, 100));
    auto cell = UIView::create(CGRectMake(5, 5, 20, 20));
    detached->addSubview(cell);
    // The detached view and its cell are tracked before they join the window. They join when the
    // detached view is added at the next step, and their frames must match once it is attached.
    track(detached, "detached");
    track(cell, "cell");
    root->view()->addSubview(detached);
    env.runUntilIdle();

    const auto expectMatches = [&](const std::shared_ptr<UIView>& view) {
        // The reference is the platform's conversion of the view's bounds to window coordinates.
        // The tracker's absoluteFrame must agree with it within 1e-9 in each component.
        const CGRect converted = view->convertRect(view->bounds(), window);
        const CGRect tracked = onQueue([&] { return viewTracker(*view)->absoluteFrame(); });
        EXPECT_NEAR(tracked.origin.x, converted.origin.x, 1e-9) << view->layer().get();
        EXPECT_NEAR(tracked.origin.y, converted.origin.y, 1e-9) << view->layer().get();
        EXPECT_NEAR(tracked.size.width, converted.size.width, 1e-9) << view->layer().get();
        EXPECT_NEAR(tracked.size.height, converted.size.height, 1e-9) << view->layer().get();
    };
    for (const auto& view : std::vector<std::shared_ptr<UIView>> { scaled, inner, scrollView, row, detached, cell })
        expectMatches(view);

    scrollView->setContentOffset(CGPointMake(0, 120));
    scrollView->setContentOffset(CGPointMake(0, 120.4)); // under the throttle: not propagated
    env.runUntilIdle();
    row->setFrame(CGRectMake(0, 260, 390, 100)); // read again, against the scrolled scroll view
    env.runUntilIdle();
    expectMatches(row);
    EXPECT_FLOAT_EQ(percentageOf(row), 100);
}

// A chain of views, each two points below its parent, tracked as it is
// built and then dropped: every level is measured as converting it on its
// own would (the screen's bottom clips it), and nothing in the tracker's
// work recurses on the depth.
TEST_F(ViewTrackerTest, ADeepChainIsTrackedMeasuredAndDropped)
{
    // With each level 2 points below its parent, level n sits at absolute y = 2n within the
    // screen's coordinates.
    constexpr int kDepth = 5'000; // the platform's window moves and teardown still recurse deeper down
    constexpr double kStep = 2;
    constexpr double kScreenHeight = 844;
    std::vector<std::weak_ptr<ViewTracker>> trackers;
    auto top = UIView::create(CGRectMake(0, kStep, 390, kScreenHeight));
    auto bottom = top;
    for (int level = 1; level <= kDepth; ++level) {
        if (level > 1) {
            auto view = UIView::create(CGRectMake(0, kStep, 390, kScreenHeight));
            bottom->addSubview(view);
            bottom = view;
        }
        // Each level is tracked as soon as it joins its parent and before the chain joins the
        // window, so trackers link top-down while nothing is measured yet.
        trackView(bottom, listener, {});
        trackers.push_back(viewTracker(*bottom));
    }
    root->view()->addSubview(top);
    env.runUntilIdle();

    // Level 421 sits at y 842, below the screen's 844-point bottom by less than its height, so it
    // shows 2 of 844 points. Level 422 sits at y 844 and shows nothing.
    constexpr int kLastSeen = 421; // the last level above the screen's bottom
    for (int level : { 1, 2, 300, kLastSeen, kLastSeen + 1, kDepth }) {
        SCOPED_TRACE(level);
        auto tracker = trackers[static_cast<size_t>(level - 1)].lock();
        const double y = level * kStep;
        // Computes (844 - y) / 844 * 100 for visible levels. For example, level 1 at y 2 gives 842
        // / 844 * 100.
        const float expected = y < kScreenHeight ? static_cast<float>((kScreenHeight - y) / kScreenHeight) * 100.0f : 0.0f;
        EXPECT_FLOAT_EQ(onQueue([&] { return tracker->lastPercentage(); }), expected);
        EXPECT_EQ(onQueue([&] { return tracker->absoluteFrame(); }), CGRectMake(0, y, 390, kScreenHeight));
    }
    // Exactly the 421 levels that measure above 0 start, and none end, since nothing was hidden.
    EXPECT_EQ(std::ranges::count_if(listener->log, [](const std::string& entry) { return entry.starts_with("start"); }), kLastSeen);
    EXPECT_EQ(std::ranges::count_if(listener->log, [](const std::string& entry) { return entry.starts_with("end"); }), 0);

    // Removing the top and dropping both strong references releases the whole chain. Every weak
    // tracker must expire, and the root's tracker must be left with no children.
    top->removeFromSuperview();
    top.reset();
    bottom.reset();
    env.runUntilIdle();
    EXPECT_TRUE(std::ranges::all_of(trackers, [](const auto& tracker) { return tracker.expired(); }));
    auto rootTracker = viewTracker(*root->view());
    EXPECT_TRUE(onQueue([&] { return rootTracker->children().empty(); }));
}
