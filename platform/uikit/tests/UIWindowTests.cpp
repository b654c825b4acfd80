/*
 * Checks how windows behave as seen through the shared application: their order, key status and
 * visibility notices, a level-setter hook installed for the whole process, root view controller
 * containment and appearance, scene membership, point conversion and safe-area insets. Each test
 * opens a TestEnvironment before touching shared objects and reads its Settings. Some effects,
 * such as viewDidAppear and root-view resizing, only show after env.runUntilIdle() drains the run
 * loop, so the tests check them after that call. Windows join the application's list as soon as
 * they are created, whether hidden or not.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindowScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Windows = std::vector<std::shared_ptr<UIWindow>>;
using Log = std::vector<std::string>;

// Reports its own class name instead of UIWindow's, so description() begins with that name; the
// level hook picks windows out by a substring of it.
class StoreWindow : public UIWindow {
public:
    static std::shared_ptr<StoreWindow> create() { return adopt(new StoreWindow); }
    std::string className() const override { return "SKStoreReviewPresentationWindow"; }

private:
    StoreWindow()
        : UIWindow(CGRectMake(0, 0, 10, 10))
    {
    }
};

// Appends the name of each appearance callback to a log that the test owns; the log is held by
// reference, so it must outlive every callback.
class LoggingController : public UIViewController {
public:
    static std::shared_ptr<LoggingController> create(Log& log) { return adopt(new LoggingController(log)); }
    void viewWillAppear(bool) override { m_log.push_back("viewWillAppear"); }
    void viewDidAppear(bool) override { m_log.push_back("viewDidAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back("viewWillDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back("viewDidDisappear"); }

private:
    explicit LoggingController(Log& log)
        : m_log(log)
    {
    }
    Log& m_log;
};

// The level hook outlives the test that installs it and its lambda captures nothing, so it reaches
// that test's log through this pointer; the test clears it to null at the end, and later level
// changes then log nothing.
Log* s_levelLog = nullptr;

} // namespace

TEST(UIWindow, WindowsAreOrderedByLevelThenByBecomingVisible)
{
    TestEnvironment env;
    auto app = UIApplication::sharedApplication();
    auto main = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto alert = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto second = UIWindow::create(CGRectMake(0, 0, 390, 844));
    alert->setWindowLevel(UIWindowLevelAlert + 1);
    // Level comes first, so alert goes last; main and second, both hidden at level 0, stand in the
    // order they were made.
    EXPECT_EQ(app->windows(), (Windows { main, second, alert })) << "hidden windows are listed too";

    second->makeKeyAndVisible();
    main->makeKeyAndVisible();
    // Within a level, the window shown later moves further back in the list: showing second and
    // then main puts main after second.
    EXPECT_EQ(app->windows(), (Windows { second, main, alert }));
    EXPECT_EQ(app->keyWindow(), main);
    EXPECT_TRUE(main->isKeyWindow());
    EXPECT_FALSE(second->isKeyWindow());

    alert->makeKeyAndVisible();
    EXPECT_EQ(app->keyWindow(), alert);
    alert->setHidden(true);
    EXPECT_EQ(app->keyWindow(), main) << "key status goes to the frontmost visible window";

    alert->makeKeyAndVisible();
    std::weak_ptr<UIWindow> weakAlert = alert;
    // Releasing the last outside reference destroys the window, which also removes it from
    // windows(); key status returns to main, the frontmost visible window left.
    alert.reset();
    EXPECT_TRUE(weakAlert.expired()) << "the application does not keep windows alive";
    EXPECT_EQ(app->windows(), (Windows { second, main }));
    EXPECT_EQ(app->keyWindow(), main);

    // Status-bar level is above main's level 0, so second now sorts after main.
    second->setWindowLevel(UIWindowLevelStatusBar);
    EXPECT_EQ(app->windows(), (Windows { main, second }));
    main->makeKeyWindow();
    // Making second key takes key status away from main without either window being shown or
    // hidden.
    second->makeKeyWindow();
    EXPECT_FALSE(main->isKeyWindow()) << "one key window at a time";
}

TEST(UIWindow, PostsDidBecomeVisibleEachTimeItIsShown)
{
    TestEnvironment env;
    auto window = UIWindow::create(CGRectMake(0, 0, 10, 10));
    std::vector<const void*> senders;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr,
        [&](const NSNotification& notification) { senders.push_back(notification.object); });

    EXPECT_TRUE(window->isHidden()) << "windows start hidden";
    window->makeKeyAndVisible();
    // The window is already visible, so this call posts nothing; only a change from hidden to
    // visible posts, and the four calls give two posts.
    window->makeKeyAndVisible();
    window->setHidden(true);
    window->setHidden(false);
    EXPECT_EQ(senders, (std::vector<const void*> { window.get(), window.get() }));
}

TEST(UIWindow, ALevelSetterReplacementReachesEveryWindowOnce)
{
    TestEnvironment env;
    Log log;
    s_levelLog = &log;
    // Installed for the rest of the process by whichever test runs first.
    UIWindow::replaceWindowLevelSetter("test.level", [](UIWindow& window, double level, const UIWindow::WindowLevelSetter& original) {
        // The hook calls the original first, so windowLevel() already returns the new value when
        // the hook reads it back.
        original(window, level);
        if (s_levelLog && window.description().find("SKStore") != std::string::npos)
            s_levelLog->push_back("store window at " + std::to_string(static_cast<int>(window.windowLevel())));
    });
    // A second install under a name already in use returns false and leaves the first hook in
    // place; this failing body would run on the next level change if it had been installed.
    EXPECT_FALSE(UIWindow::replaceWindowLevelSetter("test.level", [](UIWindow&, double, const UIWindow::WindowLevelSetter&) {
        ADD_FAILURE() << "installed twice";
    }));

    auto plain = UIWindow::create(CGRectMake(0, 0, 10, 10));
    auto store = StoreWindow::create();
    plain->setWindowLevel(5);
    store->setWindowLevel(7);
    EXPECT_EQ(plain->windowLevel(), 5) << "the original setter still sets the level";
    // Only the store window matches the substring. The level is cast to int before formatting, so
    // the entry reads "7" rather than to_string(7.0)'s "7.000000".
    EXPECT_EQ(log, (Log { "store window at 7" }));
    EXPECT_EQ(store->description().rfind("<SKStoreReviewPresentationWindow: 0x", 0), 0u) << store->description();
    s_levelLog = nullptr;
}

TEST(UIWindow, RootViewControllerFillsTheWindowAndAppearsWhileVisible)
{
    TestEnvironment env;
    Log log;
    auto window = UIWindow::create(CGRectMake(0, 0, 300, 600));
    auto root = LoggingController::create(log);
    // Setting the root makes its view a subview of the window, sized to the window's bounds, and
    // chains the responders from view to controller to window.
    window->setRootViewController(root);
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(root->view()->frame(), window->bounds());
    EXPECT_EQ(root->view()->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), window);
    // Draining the run loop gives any deferred appearance call a chance to run; none comes while
    // the window is hidden.
    env.runUntilIdle();
    EXPECT_EQ(log, Log {}) << "a hidden window's root does not appear";

    window->makeKeyAndVisible();
    // viewWillAppear arrives within makeKeyAndVisible, while viewDidAppear waits for the next turn
    // of the run loop.
    EXPECT_EQ(log, (Log { "viewWillAppear" }));
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "viewWillAppear", "viewDidAppear" }));

    // The root view takes the window's new size only once layout has run.
    window->setFrame(CGRectMake(0, 0, 200, 400));
    env.runUntilIdle();
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 200, 400));

    log.clear();
    Log otherLog;
    auto other = LoggingController::create(otherLog);
    // Replacing the root makes the old controller disappear at once, with both callbacks inside
    // this call, and detaches its view; the new root's appearance is checked only after the run
    // loop drains.
    window->setRootViewController(other);
    EXPECT_EQ(log, (Log { "viewWillDisappear", "viewDidDisappear" }));
    EXPECT_EQ(root->view()->superview(), nullptr);
    env.runUntilIdle();
    EXPECT_EQ(otherLog, (Log { "viewWillAppear", "viewDidAppear" }));
}

TEST(UIWindowScene, WindowsMadeForTheSceneAreScreenSized)
{
    TestEnvironment env;
    // The screen size and appearance set here show up in the main screen's traits and in the frame
    // of windows made for the scene.
    Settings::shared().screenWidth = 320;
    Settings::shared().screenHeight = 568;
    Settings::shared().appearance = "dark";
    EXPECT_EQ(UIScreen::mainScreen()->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::Dark);

    // Made before launch, so it has no scene until launch connects one.
    auto early = UIWindow::create(CGRectMake(0, 0, 1, 1));
    class Delegate : public UIApplicationDelegate { };
    auto app = UIApplication::launch(std::make_shared<Delegate>());
    auto scene = app->connectedScenes().at(0);
    EXPECT_EQ(early->windowScene(), scene) << "windows made before launch join the scene";

    // Built from a scene rather than a frame, so it takes the 320x568 screen size set above.
    auto window = UIWindow::create(scene);
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(window->windowScene(), scene);
    EXPECT_EQ(scene->windows(), (Windows { early, window }));
    // A scene has no key window until one of its windows is made key and visible.
    EXPECT_EQ(scene->keyWindow(), nullptr);
    window->makeKeyAndVisible();
    EXPECT_EQ(scene->keyWindow(), window);
}

TEST(UIWindow, ConvertsPointsBetweenWindowsAndTheScreen)
{
    TestEnvironment env;
    auto first = UIWindow::create(CGRectMake(10, 20, 100, 100));
    auto second = UIWindow::create(CGRectMake(200, 300, 50, 50));
    second->setTransform(CGAffineTransformMakeScale(2, 2)); // about its centre, (225, 325) on screen
    auto inFirst = UIView::create(CGRectMake(5, 5, 10, 10));
    auto inSecond = UIView::create(CGRectZero);
    first->addSubview(inFirst);
    second->addSubview(inSecond);
    // Left null: a null target window means the screen, for conversions in both directions.
    std::shared_ptr<UIWindow> screen;

    struct Case {
        const char* name;
        std::shared_ptr<UIWindow> from;
        std::shared_ptr<UIWindow> to;
        CGPoint point;
        CGPoint expected;
    };
    // Worked case "between windows": (5, 5) in first is (15, 25) on the screen; second's centre
    // (225, 325) is local (25, 25) at scale 2, so ((15 - 225) / 2 + 25, (25 - 325) / 2 + 25) =
    // (-80, -125).
    const Case cases[] = {
        { "to the screen", first, screen, { 5, 5 }, { 15, 25 } },
        { "a transformed window to the screen", second, screen, { 25, 25 }, { 225, 325 } },
        { "between windows", first, second, { 5, 5 }, { -80, -125 } },
        { "to itself", first, first, { 5, 5 }, { 5, 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.from->convertPointToWindow(c.point, c.to), c.expected);
        EXPECT_EQ(c.from->convertPointFromWindow(c.expected, c.to), c.point);
        // A null target has no window to call, so the reverse check runs only between two windows.
        if (c.to) {
            EXPECT_EQ(c.to->convertPointFromWindow(c.point, c.from), c.expected) << "either window can convert";
        }
    }
    // inFirst sits at (5, 5) in first and inSecond at second's origin, so both sides convert
    // first's (5, 5) into second and give (-80, -125).
    EXPECT_EQ(inFirst->convertPoint(CGPointZero, inSecond), first->convertPointToWindow({ 5, 5 }, second))
        << "views of different windows convert the same way";
}

TEST(UIWindow, SafeAreaInsetsComeFromTheScreenAndShrinkToWhatEachViewOverlaps)
{
    TestEnvironment env;
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    // The window covers the whole screen, so it gets the environment's full screen insets, 47 at
    // the top and 34 at the bottom.
    EXPECT_EQ(window->safeAreaInsets(), (UIEdgeInsets { 47, 0, 34, 0 }));

    auto panel = UIView::create(CGRectMake(0, 700, 390, 144));
    window->addSubview(panel);
    // Frames are in the panel's coordinates and the panel starts at window y 700, so y -700 is the
    // window's top. The bottom inset covers window y 810 to 844: a view spanning 805 to 815
    // overlaps it by 5, and one spanning 820 to 830 lies wholly inside it and gets 10.
    const std::vector<std::pair<CGRect, UIEdgeInsets>> cases = {
        { CGRectMake(0, -700, 390, 844), { 47, 0, 34, 0 } }, // the whole window
        { CGRectMake(10, -700, 100, 30), { 30, 0, 0, 0 } }, // inside the top inset: never past the bounds
        { CGRectMake(0, 0, 390, 144), { 0, 0, 34, 0 } },
        { CGRectMake(0, 0, 390, 100), { 0, 0, 0, 0 } },
        { CGRectMake(0, 105, 390, 10), { 0, 0, 5, 0 } },
        { CGRectMake(0, 120, 390, 10), { 0, 0, 10, 0 } },
    };
    for (const auto& [frame, insets] : cases) {
        auto view = UIView::create(frame);
        panel->addSubview(view);
        EXPECT_EQ(view->safeAreaInsets(), insets) << frame.origin.y << " " << frame.size.height;
    }
    // A view in no window gets zero insets even when it has the screen's size.
    EXPECT_EQ(UIView::create(CGRectMake(0, 0, 390, 844))->safeAreaInsets(), UIEdgeInsetsZero) << "in no window";

    Settings::shared().safeAreaInsetTop = 20;
    Settings::shared().safeAreaInsetBottom = 0;
    // New settings take effect on a window that already exists.
    EXPECT_EQ(window->safeAreaInsets(), (UIEdgeInsets { 20, 0, 0, 0 }));
    auto lower = UIWindow::create(CGRectMake(0, 10, 390, 400));
    // The screen's top inset covers y 0 to 20; this window starts at y 10, so it overlaps 10
    // points of that inset.
    EXPECT_EQ(lower->safeAreaInsets(), (UIEdgeInsets { 10, 0, 0, 0 })) << "a window overlaps what lies under it on the screen";
}
