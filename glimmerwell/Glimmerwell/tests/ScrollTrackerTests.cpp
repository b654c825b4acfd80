/*
 * Tests how a scroll tracker turns content offset changes into readings for the trackers below it.
 * The tests cover the movement threshold, frame updates and clipping, and the delayed idle
 * remeasurement. They also cover nested scroll views, hiding and release. Recording conditions
 * keep each reading, and statesOf cuts the readings down to the scroll state for comparison.
 */
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"

#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "platform/uikit/UIScrollView.h"

using namespace glimmertest;

namespace {

// Only the scroll state of each entry: "scrolling(0,-1.2)" or "idle".
Log statesOf(const Log& log)
{
    Log states;
    for (const auto& entry : log)
        states.push_back(entry.substr(0, entry.find(' ')));
    return states;
}

// A 390 x 400 scroll view at y = 100 over 2000 points of content, with one
// tracked item half visible at its bottom edge, so every movement changes
// the item's percentage.
class ScrollTrackerTest : public TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        scrollView = UIScrollView::create(CGRectMake(0, 100, 390, 400));
        scrollView->setContentSize(CGSizeMake(390, 2000));
        root->view()->addSubview(scrollView);
        track(scrollView, "scroll", { scrollCondition });
        // The item's content spans 350 to 450 against a viewport 400 points high: 50 of 100 points
        // show, so 50 %.
        item = addTracked(scrollView, CGRectMake(0, 350, 390, 100), "item", { itemCondition });
        // Discards the setup readings so each test starts with empty records.
        scrollCondition->take();
        itemCondition->take();
        listener->log.clear();
    }

    void scrollTo(double x, double y)
    {
        scrollView->setContentOffset(CGPointMake(x, y));
        // Runs the queued offset handling so the readings are recorded before the check.
        env.runUntilIdle();
    }

    // static_pointer_cast assumes the scroll view's tracker is a ScrollTracker and checks nothing.
    std::shared_ptr<ScrollTracker> scrollTracker() { return std::static_pointer_cast<ScrollTracker>(viewTracker(*scrollView)); }

    std::shared_ptr<RecordingCondition> scrollCondition = std::make_shared<RecordingCondition>();
    std::shared_ptr<RecordingCondition> itemCondition = std::make_shared<RecordingCondition>();
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIView> item;
};

} // namespace

TEST_F(ScrollTrackerTest, SmallMovementsAddUpUntilOneAxisReachesAPoint)
{
    struct Step {
        CGPoint offset;
        Log expected;
    };
    // 0.6 stays below one point and reports nothing. 1.2 is measured from 0, not from 0.6. 2.2 is
    // exactly one point past 1.2. At 7.2, y moved 5 points, so x's 0.2 travels along.
    const Step steps[] = {
        { CGPointMake(0, 0.6), {} },
        { CGPointMake(0, 1.2), { "scrolling(0,-1.2)" } }, // measured from before the first
        { CGPointMake(0, 2.2), { "scrolling(0,-1)" } }, // exactly one point counts
        { CGPointMake(0.2, 7.2), { "scrolling(-0.2,-5)" } }, // both components travel
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.offset);
        scrollTo(step.offset.x, step.offset.y);
        EXPECT_EQ(statesOf(itemCondition->take()), step.expected);
    }
    // The stored offset is the last one reported.
    EXPECT_EQ(onQueue([&] { return scrollTracker()->lastScrollOffset(); }), CGPointMake(0.2, 7.2));
}

TEST_F(ScrollTrackerTest, MovedFramesMatchWhatUIKitReports)
{
    // Item content 350 to 450, minus the 120 offset, sits at 230 to 330, wholly inside the
    // viewport, so 100 %.
    scrollTo(0, 120);
    auto tracker = viewTracker(*item);
    const CGRect moved = onQueue([&] { return tracker->absoluteFrame(); });
    EXPECT_EQ(moved, item->convertRect(item->bounds(), nullptr));
    EXPECT_FLOAT_EQ(percentageOf(item), 100);
}

TEST_F(ScrollTrackerTest, MovedDescendantsAreClippedByTheirParentsAsTheyScroll)
{
    // Content 300 to 500, 350 to 450 and 400 to 450: each reaches past the
    // scroll view's bottom edge at 400 only through its parent.
    auto card = addTracked(scrollView, CGRectMake(0, 300, 390, 200), "card");
    auto row = addTracked(card, CGRectMake(0, 50, 390, 100), "row");
    auto cell = addTracked(row, CGRectMake(0, 50, 390, 50), "cell");
    struct Expected {
        std::shared_ptr<UIView> view;
        float scrolled;
    };
    // At offset 10 the card spans 290 to 490 and shows 110 of 200, which is 55 %. The row spans
    // 340 to 440 and shows 60 of 100. The cell spans 390 to 440 and shows 10 of 50, which is 20 %.
    const Expected cases[] = { { card, 55 }, { row, 60 }, { cell, 20 } };
    scrollTo(0, 10);
    for (const auto& [view, scrolled] : cases)
        EXPECT_FLOAT_EQ(percentageOf(view), scrolled) << "scrolling";
    // The idle remeasurement gives the same values as the moving one.
    env.advance(ScrollTracker::kIdleDelay);
    for (const auto& [view, scrolled] : cases)
        EXPECT_FLOAT_EQ(percentageOf(view), scrolled) << "idle";
}

TEST_F(ScrollTrackerTest, OneIdleRemeasurementFollowsTheLastMovementBy300Milliseconds)
{
    for (double y : { 10.0, 20.0, 30.0 }) {
        scrollTo(0, y);
        // Each step moves 10 points, so each reading reports (0,-10).
        env.advance(0.1);
    }
    EXPECT_EQ(statesOf(itemCondition->take()), (Log { "scrolling(0,-10)", "scrolling(0,-10)", "scrolling(0,-10)" }));
    // 0.1 s has already passed since the last scroll, so this stops one millisecond before the
    // idle delay ends.
    env.advance(ScrollTracker::kIdleDelay - 0.1 - 0.001);
    EXPECT_TRUE(itemCondition->take().empty()) << "scrolling alone never remeasures as idle";
    env.advance(0.001);
    EXPECT_EQ(statesOf(itemCondition->take()), Log { "idle" });
    env.advance(1);
    EXPECT_TRUE(itemCondition->take().empty());
    EXPECT_TRUE(scrollCondition->take().empty()) << "the scroll tracker itself is not remeasured";
}

TEST_F(ScrollTrackerTest, WithoutChildrenOnlyTheOffsetIsKept)
{
    // Removing the only item leaves the scroll tracker with no children.
    item->removeFromSuperview();
    scrollTo(0, 50);
    env.advance(1);
    EXPECT_EQ(onQueue([&] { return scrollTracker()->lastScrollOffset(); }), CGPointMake(0, 50));
    EXPECT_TRUE(scrollCondition->take().empty());
    EXPECT_TRUE(itemCondition->take().empty());
}

TEST_F(ScrollTrackerTest, MovingTheScrollViewItselfRemeasuresItsSubtreeAtOnce)
{
    // Growing the height from 400 to 410 shows item content 350 to 410, which is 60 of 100 points.
    scrollView->setFrame(CGRectMake(0, 100, 390, 410));
    env.runUntilIdle();
    // One remeasurement for each of position and bounds.
    EXPECT_EQ(statesOf(scrollCondition->take()), (Log { "idle", "idle" }));
    EXPECT_EQ(statesOf(itemCondition->take()), (Log { "idle", "idle" }));
    EXPECT_FLOAT_EQ(percentageOf(item), 60);
}

TEST_F(ScrollTrackerTest, NestedScrollViewsMoveOnlyWhatLiesBelowThem)
{
    auto inner = UIScrollView::create(CGRectMake(0, 0, 390, 300));
    inner->setContentSize(CGSizeMake(390, 1000));
    // The inner view spans 0 to 300 of the outer content, and its item spans 250 to 350 of the
    // inner content.
    scrollView->addSubview(inner);
    track(inner, "inner");
    auto innerItem = addTracked(inner, CGRectMake(0, 250, 390, 100), "inner item", { std::make_shared<RecordingCondition>() });
    auto innerTracker = viewTracker(*inner);
    EXPECT_EQ(onQueue([&] { return innerTracker->parent(); }), scrollTracker());
    const auto frameOf = [](const std::shared_ptr<UIView>& view) {
        auto tracker = viewTracker(*view);
        return onQueue([&] { return tracker->absoluteFrame(); });
    };
    const CGRect innerFrame = frameOf(inner);
    const CGRect innerItemFrame = frameOf(innerItem);
    const CGRect itemFrame = frameOf(item);

    // The outer scroll moves all three frames by 40.
    scrollTo(0, 40);
    EXPECT_EQ(frameOf(inner), CGRectOffset(innerFrame, 0, -40));
    EXPECT_EQ(frameOf(innerItem), CGRectOffset(innerItemFrame, 0, -40));
    EXPECT_EQ(frameOf(item), CGRectOffset(itemFrame, 0, -40));

    // The inner scroll moves only the inner item, by a further 100; the inner view and the outer
    // item keep their frames.
    inner->setContentOffset(CGPointMake(0, 100));
    env.runUntilIdle();
    EXPECT_EQ(frameOf(inner), CGRectOffset(innerFrame, 0, -40));
    EXPECT_EQ(frameOf(innerItem), CGRectOffset(innerItemFrame, 0, -140));
    EXPECT_EQ(frameOf(item), CGRectOffset(itemFrame, 0, -40));
    EXPECT_EQ(frameOf(innerItem), innerItem->convertRect(innerItem->bounds(), nullptr));
}

TEST_F(ScrollTrackerTest, AHiddenScrollTrackerIgnoresOffsetsAndCatchesUpWhenShown)
{
    // The hidden tracker ignores the scroll: no readings arrive and the stored offset stays zero.
    scrollTracker()->hideTree();
    env.runUntilIdle();
    itemCondition->take();
    scrollTo(0, 30);
    env.advance(1);
    EXPECT_TRUE(itemCondition->take().empty());
    EXPECT_EQ(onQueue([&] { return scrollTracker()->lastScrollOffset(); }), CGPointZero);

    // Showing reads the current frames, already scrolled by 30, so the next move from 30 to 40
    // reports only 10.
    scrollTracker()->showTree();
    env.runUntilIdle();
    itemCondition->take();
    scrollTo(0, 40);
    EXPECT_EQ(statesOf(itemCondition->take()), Log { "scrolling(0,-10)" }) << "the frames read when shown already hold the first 30 points";
    auto tracker = viewTracker(*item);
    EXPECT_EQ(onQueue([&] { return tracker->absoluteFrame(); }), item->convertRect(item->bounds(), nullptr));
}

TEST_F(ScrollTrackerTest, AReleasedScrollViewLeavesNothingBehind)
{
    std::weak_ptr<ViewTracker> tracker = scrollTracker();
    scrollTo(0, 30); // an idle remeasurement is pending
    scrollView->removeFromSuperview();
    // Both strong references go while an idle remeasurement is pending.
    scrollView.reset();
    item.reset();
    env.advance(1);
    // The tracker itself is freed once its view is.
    EXPECT_TRUE(tracker.expired());
    EXPECT_EQ(statesOf(itemCondition->take()), Log { "scrolling(0,-30)" }) << "the pending idle remeasurement finds nothing";
}
