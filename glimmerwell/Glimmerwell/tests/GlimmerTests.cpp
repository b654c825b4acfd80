/*
 * Tests how trackers tie into UIKit. Trackers attach as views enter superviews and windows.
 * Screens are hidden during a presentation and shown after dismissal. Appear and disappear
 * callbacks show and hide views, hooks are installed once, and the topmost controller search
 * follows containers. Each check reads tracker state through onQueue.
 */
#include "glimmerwell/Glimmerwell/tests/TrackingTestSupport.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"

using namespace glimmertest;

namespace {

using GlimmerTest = TrackingTest;

std::shared_ptr<ViewTracker> parentOf(const std::shared_ptr<UIView>& view)
{
    // The parent is read through onQueue like every tracker read here; nullptr means the tracker
    // is unattached.
    auto tracker = viewTracker(*view);
    return onQueue([&] { return tracker->parent(); });
}

bool isVisible(const std::shared_ptr<UIView>& view)
{
    auto tracker = viewTracker(*view);
    return onQueue([&] { return tracker->isVisible(); });
}

} // namespace

TEST_F(GlimmerTest, TrackersFollowViewsIntoAndOutOfSuperviewsAndWindows)
{
    auto rootTracker = viewTracker(*root->view());

    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    track(view, "view");
    EXPECT_EQ(parentOf(view), nullptr);
    // Adding the view to the tracked root view attaches its tracker to the root's tracker once the
    // queued work has run.
    root->view()->addSubview(view);
    env.runUntilIdle();
    EXPECT_EQ(parentOf(view), rootTracker);
    view->removeFromSuperview();
    // Removal detaches the tracker with no runUntilIdle beforehand.
    EXPECT_EQ(parentOf(view), nullptr);

    // Into a window inside an untracked container: the window hook attaches it.
    auto container = UIView::create(CGRectMake(0, 0, 100, 100));
    container->addSubview(view);
    env.runUntilIdle();
    // An untracked container outside any window gives the view no parent.
    EXPECT_EQ(parentOf(view), nullptr);
    // Only when the container enters the window is the tracker attached to the root view's
    // tracker.
    root->view()->addSubview(container);
    env.runUntilIdle();
    EXPECT_EQ(parentOf(view), rootTracker);
    container->removeFromSuperview();
    env.runUntilIdle();
    EXPECT_EQ(parentOf(view), rootTracker) << "leaving a window detaches nothing";
}

TEST_F(GlimmerTest, PresentingHidesTheScreenUntilTheDismissalHasFinished)
{
    auto item = addTracked(root->view(), CGRectMake(0, 0, 100, 100), "item");
    listener->log.clear();

    auto alert = UIViewController::create();
    root->presentViewController(alert, true, [this] { listener->log.push_back("presented"); });
    env.runUntilIdle();
    // The hide runs as soon as the presentation starts, item before root, each ending with its
    // maximum of 100.
    EXPECT_EQ(listener->log, (Log { "end item 100", "end root 100" })) << "ended before the alert appears";
    EXPECT_FALSE(isVisible(item));
    env.advance(1);
    EXPECT_EQ(listener->log.back(), "presented");
    listener->log.clear();

    root->dismissViewControllerAnimated(true, [this] { listener->log.push_back("dismissed"); });
    env.runUntilIdle();
    // Nothing is shown while the dismissal animates.
    EXPECT_TRUE(listener->log.empty());
    env.advance(1);
    // Once the dismissal finishes, its completion runs first, then root and item start again,
    // parent before child.
    EXPECT_EQ(listener->log, (Log { "dismissed", "start root", "start item" }));
    EXPECT_TRUE(isVisible(item));

    // An unanimated present and dismiss with no completion blocks must still restore visibility.
    root->presentViewController(UIViewController::create(), false);
    env.runUntilIdle();
    root->dismissViewControllerAnimated(false);
    env.runUntilIdle();
    EXPECT_TRUE(isVisible(item)) << "shown again also without a completion";
}

TEST_F(GlimmerTest, IgnitingAgainInstallsNoHookTwice)
{
    // Extra ignite calls must not add hooks. A single end notice and a single start notice prove
    // there is one hook.
    Glimmer::ignite();
    Glimmer::ignite();
    listener->log.clear();
    // Each installed present hook would hide the screen, and each hide sends an end notice.
    root->presentViewController(UIViewController::create(), false);
    env.runUntilIdle();
    EXPECT_EQ(listener->log, Log { "end root 100" });
    listener->log.clear();
    root->dismissViewControllerAnimated(false);
    env.runUntilIdle();
    EXPECT_EQ(listener->log, Log { "start root" });
}

TEST_F(GlimmerTest, WithoutAKeyWindowPresentingHidesNothing)
{
    auto other = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto otherRoot = UIViewController::create();
    other->setRootViewController(otherRoot);
    // Hiding the tracked window and showing another leaves no key window, as the assertion checks.
    window->setHidden(true);
    other->setHidden(false);
    env.runUntilIdle();
    ASSERT_EQ(UIApplication::sharedApplication()->keyWindow(), nullptr);
    track(otherRoot->view(), "other root");
    listener->log.clear();

    otherRoot->presentViewController(UIViewController::create(), false, [this] { listener->log.push_back("presented"); });
    env.runUntilIdle();
    // Only the completion is logged, with no end notice for the other root.
    EXPECT_EQ(listener->log, Log { "presented" });
}

TEST_F(GlimmerTest, AControllersViewIsShownWhenItAppearsAndHiddenWhenItWillDisappear)
{
    auto first = UIViewController::create();
    auto second = UIViewController::create();
    auto navigation = UINavigationController::create(first);
    window->setRootViewController(navigation);
    env.runUntilIdle();
    track(first->view(), "first");
    track(second->view(), "second");
    // The second view starts hidden, so the push has to show it.
    onQueue([&] { viewTracker(*second->view())->hideRecursively(); });

    // Pushing shows the new top's view and hides the old one; popping reverses both.
    navigation->pushViewController(second, false);
    env.runUntilIdle();
    EXPECT_FALSE(isVisible(first->view()));
    EXPECT_TRUE(isVisible(second->view()));
    navigation->popViewControllerAnimated(false);
    env.runUntilIdle();
    EXPECT_TRUE(isVisible(first->view()));
    EXPECT_FALSE(isVisible(second->view()));
}

TEST_F(GlimmerTest, TheTopmostControllerFollowsPresentationsNavigationAndTabs)
{
    auto a = UIViewController::create();
    auto b = UIViewController::create();
    auto modal = UIViewController::create();
    auto navigation = UINavigationController::create(a);
    navigation->pushViewController(b, false);
    auto tabs = UITabBarController::create();
    tabs->setViewControllers({ navigation, UIViewController::create() });
    window->setRootViewController(tabs);
    env.runUntilIdle();

    // The tabs resolve to the selected navigation controller and then to its top controller b.
    EXPECT_EQ(Glimmer::topmostViewController(tabs), b);
    auto emptyTabs = UITabBarController::create();
    // Containers with no children resolve to themselves.
    EXPECT_EQ(Glimmer::topmostViewController(emptyTabs), emptyTabs);
    auto emptyNavigation = UINavigationController::create();
    EXPECT_EQ(Glimmer::topmostViewController(emptyNavigation), emptyNavigation);
    tabs->presentViewController(modal, false);
    env.runUntilIdle();
    // A presented controller takes precedence over the tab content.
    EXPECT_EQ(Glimmer::topmostViewController(tabs), modal);
}
