/*
 * Checks the host hooks end to end. Only views made after ignition are tracked on creation, and
 * content inside a scroll component is parented to the inner scroll view's tracker and remeasured
 * when that view scrolls.
 */
#include "glimmerwell/Glimmerhost/Glimmerhost.h"

#include "framework/ComponentView.h"
#include "framework/ScrollComponentView.h"
#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"
#include "platform/uikit/UIScrollView.h"

using namespace glimmertest;

TEST(Glimmerhost, BaseViewsMadeAfterIgnitionAreTrackedFromTheirInitialiser)
{
    TestEnvironment env;
    auto before = ComponentView::create(CGRectMake(0, 0, 10, 10));
    auto componentBefore = ScrollComponentView::create(nullptr);
    Glimmerhost::ignite();
    // Igniting twice checks that the second call is harmless.
    Glimmerhost::ignite();
    EXPECT_TRUE(Glimmer::isEnabled());
    EXPECT_EQ(viewTracker(*before), nullptr);
    EXPECT_EQ(viewTracker(*componentBefore->scrollView()), nullptr);

    auto after = ComponentView::create(CGRectMake(0, 0, 10, 10));
    EXPECT_NE(viewTracker(*after), nullptr);
    auto component = ScrollComponentView::create(nullptr);
    EXPECT_NE(viewTracker(*component), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ScrollTracker>(viewTracker(*component->scrollView())), nullptr);

    trackView(before, nullptr, {});
    EXPECT_NE(viewTracker(*before), nullptr) << "an earlier view is tracked when asked";
}

TEST(Glimmerhost, ContentOfAScrollComponentMovesWithItsInnerScrollView)
{
    TestEnvironment env;
    Glimmerhost::ignite();
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto root = UIViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    trackView(root->view(), nullptr, {});
    // A child attached under a hidden tracker starts hidden, so the root is shown for the content
    // below it to be measured.
    viewTracker(*root->view())->showTree();

    auto component = ScrollComponentView::create(nullptr);
    component->setFrame(CGRectMake(0, 0, 390, 400));
    root->view()->addSubview(component);
    component->layoutIfNeeded();
    auto content = ComponentView::create(CGRectMake(0, 350, 390, 100));
    component->scrollView()->addSubview(content);
    env.runUntilIdle();
    auto contentTracker = viewTracker(*content);
    // Tracker state lives on the viewability queue, so it is read there. The nearest tracked
    // ancestor is the inner scroll view, not the component.
    EXPECT_EQ(onQueue([&] { return contentTracker->parent(); }), viewTracker(*component->scrollView()));
    // The content spans y 350 to 450 inside a 400-high component, so 50 of its 100 points show.
    EXPECT_FLOAT_EQ(percentageOf(content), 50);

    // An offset of 50 moves the content up by 50, to 300 to 400, wholly inside.
    component->scrollView()->setContentOffset(CGPointMake(0, 50));
    env.runUntilIdle();
    EXPECT_FLOAT_EQ(percentageOf(content), 100);
}
