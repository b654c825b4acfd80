/*
 * Stress tests that change UIKit on the main thread in bursts while the viewability queue
 * measures. Everything then settles, and the tests check that tracker frames match UIKit and that
 * notices still flow. The fixture tracks a scroll view of 40 rows, each a tracked container with a
 * tracked cell, all reporting to one recording condition.
 */
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"

using namespace glimmertest;

namespace {

// Main-thread work is done in bursts without waiting, so the viewability
// queue measures, moves and notifies while UIKit changes under it.
class TrackingConcurrencyTest : public TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        scrollView = UIScrollView::create(CGRectMake(0, 100, 390, 600));
        scrollView->setContentSize(CGSizeMake(390, 4000));
        root->view()->addSubview(scrollView);
        track(scrollView, "scroll");
        // 40 rows of 100 points fill the 4000 points of content.
        for (int i = 0; i < 40; ++i)
            items.push_back(addItem(i));
    }

    std::shared_ptr<UIView> addItem(int index)
    {
        auto container = addTracked(scrollView, CGRectMake(0, index * 100.0, 390, 100), "row", { condition });
        addTracked(container, CGRectMake(10, 10, 100, 80), "cell", { condition });
        return container;
    }

    // Lets the main queue hops run, without waiting for the queue to go quiet.
    void turnMainQueue() { dispatch::drainMainQueue(); }

    void expectFramesMatchUIKit()
    {
        for (const auto& item : items) {
            // Each row is compared, and so is its single cell, the first subview.
            for (const auto& view : { item, item->subviews().front() }) {
                auto tracker = viewTracker(*view);
                // The tracker's absolute frame must equal the view's bounds converted to window
                // coordinates.
                EXPECT_EQ(onQueue([&] { return tracker->absoluteFrame(); }), view->convertRect(view->bounds(), nullptr));
            }
        }
    }

    std::shared_ptr<RecordingCondition> condition = std::make_shared<RecordingCondition>();
    std::shared_ptr<UIScrollView> scrollView;
    std::vector<std::shared_ptr<UIView>> items;
};

} // namespace

TEST_F(TrackingConcurrencyTest, ScrollingLayerChangesPresentingResigningAndReleasingWhileTheQueueWorks)
{
    auto app = UIApplication::sharedApplication();
    app->becomeActive();
    std::shared_ptr<UIViewController> modal;
    for (int step = 0; step < 400; ++step) {
        // Offsets step by 37 points and wrap at 3000, so most steps move the content.
        scrollView->setContentOffset(CGPointMake(0, (step * 37) % 3000));
        if (step % 5 == 0)
            items[static_cast<size_t>(step) % items.size()]->subviews().front()->setFrame(CGRectMake(step % 50, 10, 100, 80));
        // Presents at steps 10, 50, 90 and so on, and dismisses 15 steps later.
        if (step % 40 == 10) {
            modal = UIViewController::create();
            root->presentViewController(modal, false);
        }
        if (step % 40 == 25)
            root->dismissViewControllerAnimated(false);
        // Resigns at every 30th step and becomes active again 7 steps later.
        if (step % 30 == 0)
            app->resignActive();
        if (step % 30 == 7)
            app->becomeActive();
        // Every 13th step swaps a row for a fresh one at the same index.
        if (step % 13 == 0) {
            const size_t index = static_cast<size_t>(step) % items.size();
            items[index]->removeFromSuperview();
            items[index] = addItem(static_cast<int>(index));
        }
        if (step % 3 == 0)
            turnMainQueue();
        if (step % 50 == 0)
            env.advance(0.4);
    }
    root->dismissViewControllerAnimated(false);
    app->becomeActive();
    env.advance(1);
    // Discards the notices from the stress phase, so the final check sees only what follows.
    condition->take();

    // Settled: one more movement and every tracker agrees with UIKit again.
    scrollView->setContentOffset(CGPointMake(0, 500));
    env.advance(1);
    expectFramesMatchUIKit();
    // The settled move must still produce notices.
    EXPECT_FALSE(condition->take().empty());
}

TEST_F(TrackingConcurrencyTest, ReleasingTrackedViewsWhileAScrollPropagates)
{
    for (int round = 0; round < 20; ++round) {
        scrollView->setContentOffset(CGPointMake(0, 10.0 * (round + 1)));
        // Released on the main thread while the queue is moving their trackers.
        for (size_t i = static_cast<size_t>(round) % 2; i < items.size(); i += 2) {
            items[i]->removeFromSuperview();
            items[i] = addItem(static_cast<int>(i));
        }
        turnMainQueue();
    }
    env.advance(1);
    auto scrollTracker = viewTracker(*scrollView);
    // Released trackers are gone and their replacements are attached, leaving exactly one child
    // per row.
    EXPECT_EQ(onQueue([&] { return scrollTracker->children().size(); }), items.size());
    expectFramesMatchUIKit();
}
