/*
 * Checks that navigation and tab bar controllers keep only their current child's view in the
 * window, and that they report appearance changes in order: the old child disappears before the
 * new one appears. AppearanceLog writes those callbacks into the fixture's Log. show installs a
 * container as the window's root, makes the window key and drains pending work, so the first
 * appearance is already logged.
 */
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class AppearanceLog : public UIViewController {
public:
    // The constructor is private, so construction goes through create.
    static std::shared_ptr<AppearanceLog> create(std::string name, Log& log) { return adopt(new AppearanceLog(std::move(name), log)); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " appeared"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + " disappears"); }

private:
    AppearanceLog(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    std::string m_name;
    Log& m_log;
};

class ContainerTest : public ::testing::Test {
protected:
    void show(const std::shared_ptr<UIViewController>& root)
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }
    bool onScreen(const std::shared_ptr<UIViewController>& controller)
    {
        // Checks isViewLoaded and uses viewIfLoaded, so asking never loads a view; on screen means
        // the view's window is the fixture's window.
        return controller->isViewLoaded() && controller->viewIfLoaded()->window() == window;
    }

    TestEnvironment env;
    Log log;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 390, 844));
};

} // namespace

TEST_F(ContainerTest, NavigationShowsTheTopControllerAndItsPresentedOneIsVisible)
{
    auto first = AppearanceLog::create("first", log);
    auto second = AppearanceLog::create("second", log);
    auto navigation = UINavigationController::create(first);
    show(navigation);
    EXPECT_EQ(log, Log { "first appeared" });
    EXPECT_EQ(navigation->visibleViewController(), first);

    // A non-animated push logs synchronously, and the pushed child's frame fills the navigation
    // controller's bounds.
    navigation->pushViewController(second, false);
    EXPECT_EQ(log, (Log { "first appeared", "first disappears", "second appeared" }));
    EXPECT_EQ(navigation->topViewController(), second);
    EXPECT_TRUE(onScreen(second));
    EXPECT_FALSE(onScreen(first));
    EXPECT_EQ(second->view()->frame(), navigation->view()->bounds());

    auto modal = UIViewController::create();
    // The modal counts as visible only after pending work is drained.
    navigation->presentViewController(modal, false);
    env.runUntilIdle();
    EXPECT_EQ(navigation->visibleViewController(), modal);
    navigation->dismissViewControllerAnimated(false);
    env.runUntilIdle();

    EXPECT_EQ(navigation->popViewControllerAnimated(false), second);
    // Popping the root returns nullptr and leaves it in place.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr) << "the root stays";
    EXPECT_EQ(navigation->visibleViewController(), first);
    EXPECT_TRUE(onScreen(first));
}

TEST_F(ContainerTest, TabBarShowsTheSelectedController)
{
    auto tabs = UITabBarController::create();
    EXPECT_EQ(tabs->selectedViewController(), nullptr);
    auto a = AppearanceLog::create("a", log);
    auto b = AppearanceLog::create("b", log);
    // Setting the children selects the first one.
    tabs->setViewControllers({ a, b });
    EXPECT_EQ(tabs->selectedViewController(), a);
    show(tabs);
    EXPECT_EQ(log, Log { "a appeared" });

    tabs->setSelectedViewController(b);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(log, (Log { "a appeared", "a disappears", "b appeared" }));
    EXPECT_TRUE(onScreen(b));
    EXPECT_FALSE(onScreen(a));

    // An out-of-range index and a controller not among the tabs both leave the selection on b.
    tabs->setSelectedIndex(5);
    tabs->setSelectedViewController(UIViewController::create());
    EXPECT_EQ(tabs->selectedViewController(), b) << "unknown selections are ignored";
}
