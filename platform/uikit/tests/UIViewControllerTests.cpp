/*
 * Tests modal presentation and view-controller containment by logging each controller's appearance
 * and containment callbacks into one shared string log and comparing it with exact expected
 * sequences. NamedController writes "<name> <callback>" entries. The PresentationTest fixture puts
 * a named root controller into a visible window, lets it appear, then clears the log, so each test
 * starts quiet. Animated transitions are driven by advancing the TestEnvironment clock, and
 * unanimated ones by running it until idle. Recording hooks write into the same log through a
 * file-level pointer that the fixture clears after each test.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs "<name> <callback>" for every appearance and containment call.
class NamedController : public UIViewController {
public:
    // The constructor is private, so instances are only made here and passed through adopt, which
    // yields the shared pointer that the presentation API takes.
    static std::shared_ptr<NamedController> create(std::string name, Log& log)
    {
        return adopt(new NamedController(std::move(name), log));
    }

    std::string className() const override { return "NamedController"; }
    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override { record("viewWillAppear"); }
    void viewDidAppear(bool) override { record("viewDidAppear"); }
    void viewWillDisappear(bool) override { record("viewWillDisappear"); }
    void viewDidDisappear(bool) override { record("viewDidDisappear"); }
    void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override
    {
        // A null parent means the controller is leaving its parent, so the entry gets "(null)" and
        // tests can tell removal from addition.
        record(parent ? "willMoveToParent" : "willMoveToParent(null)");
    }
    void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override
    {
        record(parent ? "didMoveToParent" : "didMoveToParent(null)");
    }

    const std::string& name() const { return m_name; }

private:
    NamedController(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    // Every controller in a test shares one log, so entries from different controllers interleave
    // in call order; that interleaving is what the expectations check.
    void record(const std::string& what) { m_log.push_back(m_name + " " + what); }

    std::string m_name;
    // The log must outlive the controller. The fixture declares `log` before `window` and `root`,
    // so members are destroyed in reverse order and those go first.
    Log& m_log;
};

// Hooks write only while this is non-null. TearDown clears it so later activity is not written
// into a log that no longer exists.
Log* s_hookLog = nullptr;

// dynamic_cast fails for any controller that is not a NamedController, which is then named "?".
std::string nameOf(UIViewController& controller)
{
    auto* named = dynamic_cast<NamedController*>(&controller);
    return named ? named->name() : "?";
}

// The present hook appends " (busy)" when the presenter already has a presented controller at the
// moment the hook runs. This shows that the hook runs before a second presentation is rejected.
void installRecordingHooks()
{
    UIViewController::addPresentHook("test.recording", [](UIViewController& presenter, const std::shared_ptr<UIViewController>& presented, bool) {
        if (s_hookLog)
            s_hookLog->push_back("hook:present " + nameOf(presenter) + " -> " + (presented ? nameOf(*presented) : "null")
                + (presenter.presentedViewController() ? " (busy)" : ""));
    });
    UIViewController::addDismissHook("test.recording", [](UIViewController& controller, bool) {
        if (s_hookLog)
            s_hookLog->push_back("hook:dismiss " + nameOf(controller));
    });
    UIViewController::addViewDidAppearHook("test.recording", [](UIViewController& controller, bool) {
        if (s_hookLog)
            s_hookLog->push_back("hook:didAppear " + nameOf(controller));
    });
    UIViewController::addViewWillDisappearHook("test.recording", [](UIViewController& controller, bool) {
        if (s_hookLog)
            s_hookLog->push_back("hook:willDisappear " + nameOf(controller));
    });
}

// A visible window whose root controller "root" has appeared.
class PresentationTest : public ::testing::Test {
protected:
    // Running until idle lets root finish appearing. Clearing the log then drops root's load and
    // appear entries, so each test's expectations start empty.
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        root = NamedController::create("root", log);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        log.clear();
    }
    void TearDown() override { s_hookLog = nullptr; }

    // The returned closure logs its label, so completions show up in order among the callbacks. It
    // captures `this`, so it must not run after the fixture is gone.
    std::function<void()> completion(const std::string& what)
    {
        return [this, what] { log.push_back(what); };
    }
    // isViewLoaded is checked first because view() would load the view and log a viewDidLoad,
    // which would disturb the expectations.
    bool inWindow(const std::shared_ptr<UIViewController>& controller)
    {
        return controller->isViewLoaded() && controller->viewIfLoaded()->window() == window;
    }

    TestEnvironment env;
    Log log;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<NamedController> root;
};

} // namespace

// Will-callbacks happen at once when presenting animated; did-callbacks and the completion wait
// for kTransitionDuration.
TEST_F(PresentationTest, FullScreenPresentationReplacesThePresenterAfterTheTransition)
{
    auto sheet = NamedController::create("sheet", log);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    root->presentViewController(sheet, true, completion("presented"));

    EXPECT_EQ(log, (Log { "sheet viewDidLoad", "sheet viewWillAppear", "root viewWillDisappear" }));
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);
    EXPECT_TRUE(inWindow(sheet));
    EXPECT_EQ(sheet->view()->frame(), window->bounds());
    EXPECT_TRUE(inWindow(root)) << "the presenter stays during the transition";

    // Stopping 0.01 short of the duration shows that nothing finishes early: the log still holds
    // only the three will-entries.
    env.advance(UIViewController::kTransitionDuration - 0.01);
    EXPECT_EQ(log.size(), 3u);
    env.advance(0.01);
    EXPECT_EQ(log, (Log { "sheet viewDidLoad", "sheet viewWillAppear", "root viewWillDisappear", "root viewDidDisappear",
                       "sheet viewDidAppear", "presented" }));
    EXPECT_FALSE(sheet->isBeingPresented());
    EXPECT_FALSE(inWindow(root));
    log.clear();

    // Dismissal is asked of the presented controller here; it still ends the presentation owned by
    // root.
    sheet->dismissViewControllerAnimated(true, completion("dismissed")); // asked of the presented controller
    EXPECT_EQ(log, (Log { "sheet viewWillDisappear", "root viewWillAppear" }));
    EXPECT_TRUE(sheet->isBeingDismissed());
    EXPECT_TRUE(inWindow(root));
    // During dismissal the sheet's view stays frontmost, with root's view put back beneath it.
    EXPECT_EQ(window->subviews().back(), sheet->view()) << "the presenter comes back underneath";
    env.advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(log, (Log { "sheet viewWillDisappear", "root viewWillAppear", "sheet viewDidDisappear", "root viewDidAppear", "dismissed" }));
    EXPECT_FALSE(inWindow(sheet));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_FALSE(sheet->isBeingDismissed());
}

// Table-driven: only FullScreen makes the presenter disappear. Every other style leaves root in
// the window, and root gets no appearance callbacks in either direction.
TEST_F(PresentationTest, OnlyFullScreenTakesThePresenterAway)
{
    struct Case {
        UIModalPresentationStyle style;
        bool presenterDisappears;
    };
    const Case cases[] = {
        { UIModalPresentationStyle::FullScreen, true },
        { UIModalPresentationStyle::PageSheet, false },
        { UIModalPresentationStyle::FormSheet, false },
        { UIModalPresentationStyle::OverFullScreen, false },
        { UIModalPresentationStyle::OverCurrentContext, false },
        { UIModalPresentationStyle::Automatic, false },
    };
    for (const auto& c : cases) {
        // The style's integer value labels any failure with the case that caused it.
        SCOPED_TRACE(static_cast<int>(c.style));
        log.clear();
        auto sheet = NamedController::create("sheet", log);
        sheet->setModalPresentationStyle(c.style);
        root->presentViewController(sheet, false, completion("presented"));
        env.runUntilIdle();
        const Log covering { "sheet viewDidLoad", "sheet viewWillAppear", "root viewWillDisappear", "root viewDidDisappear",
            "sheet viewDidAppear", "presented" };
        const Log over { "sheet viewDidLoad", "sheet viewWillAppear", "sheet viewDidAppear", "presented" };
        EXPECT_EQ(log, c.presenterDisappears ? covering : over);
        EXPECT_EQ(inWindow(root), !c.presenterDisappears);

        log.clear();
        // This time dismissal is asked of the presenter rather than the presented controller.
        root->dismissViewControllerAnimated(false, completion("dismissed"));
        env.runUntilIdle();
        const Log uncovering { "sheet viewWillDisappear", "root viewWillAppear", "sheet viewDidDisappear", "root viewDidAppear", "dismissed" };
        const Log away { "sheet viewWillDisappear", "sheet viewDidDisappear", "dismissed" };
        EXPECT_EQ(log, c.presenterDisappears ? uncovering : away);
        EXPECT_TRUE(inWindow(root));
        // The window's only subview is root's view, so no sheet view is left behind for the next
        // case.
        EXPECT_EQ(window->subviews(), std::vector<std::shared_ptr<UIView>> { root->view() });
    }
}

// A second presentation while the first is still in flight is refused with a stderr warning. The
// second controller never loads and its completion never runs.
TEST_F(PresentationTest, PresentingWhilePresentingFailsQuietly)
{
    auto first = NamedController::create("first", log);
    auto second = NamedController::create("second", log);
    root->presentViewController(first, true, completion("first presented"));
    log.clear();

    ::testing::internal::CaptureStderr();
    root->presentViewController(second, false, completion("second presented"));
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("Attempt to present <NamedController: 0x"), std::string::npos) << warning;
    EXPECT_NE(warning.find("which is already presenting"), std::string::npos) << warning;

    // Advancing one second is enough for first's animated transition to finish, as the logged
    // viewDidAppear shows.
    env.advance(1);
    EXPECT_EQ(log, (Log { "first viewDidAppear", "first presented" })) << "the second completion is never called";
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_FALSE(second->isViewLoaded());

    // The presented controller may present in turn.
    first->presentViewController(second, false, completion("second presented"));
    env.runUntilIdle();
    EXPECT_EQ(first->presentedViewController(), second);
    log.clear();

    // Dismissing from the bottom takes the whole stack away.
    root->dismissViewControllerAnimated(false, completion("all dismissed"));
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "second viewWillDisappear", "first viewWillDisappear", "second viewDidDisappear", "first viewDidDisappear", "all dismissed" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
}

// A presenter outside any window is refused with a warning, and sheet is never loaded. Dismissing
// when nothing is presented logs nothing, not even its completion.
TEST_F(PresentationTest, NothingIsPresentedFromOutsideAWindowOrDismissedWhenNothingIsPresented)
{
    auto loose = NamedController::create("loose", log);
    auto sheet = NamedController::create("sheet", log);
    ::testing::internal::CaptureStderr();
    loose->presentViewController(sheet, false, completion("presented"));
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("whose view is not in the window hierarchy"), std::string::npos) << warning;

    root->dismissViewControllerAnimated(false, completion("dismissed"));
    env.runUntilIdle();
    EXPECT_EQ(log, Log {});
    EXPECT_EQ(loose->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, AChildPresentsThroughItsParentAndChildrenFollowAppearance)
{
    auto parent = NamedController::create("parent", log);
    auto child = NamedController::create("child", log);
    // addChildViewController sends willMoveToParent itself, but the caller must send
    // didMoveToParent after adding the child's view. view() loads the parent and then the child.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    EXPECT_EQ(log, (Log { "child willMoveToParent", "parent viewDidLoad", "child viewDidLoad", "child didMoveToParent" }));
    log.clear();

    // Replacing the root makes the old root disappear before the new one appears. Each child
    // follows its parent in every appearance phase.
    window->setRootViewController(parent);
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "root viewWillDisappear", "root viewDidDisappear", "parent viewWillAppear", "child viewWillAppear",
                       "parent viewDidAppear", "child viewDidAppear" }));
    log.clear();

    auto sheet = NamedController::create("sheet", log);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    // The child presents, but the presentation is recorded on its parent, which acts as presenter
    // and disappears together with the child.
    child->presentViewController(sheet, false, nullptr);
    env.runUntilIdle();
    EXPECT_EQ(parent->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), parent);
    EXPECT_EQ(log, (Log { "sheet viewDidLoad", "sheet viewWillAppear", "parent viewWillDisappear", "child viewWillDisappear",
                       "parent viewDidDisappear", "child viewDidDisappear", "sheet viewDidAppear" }));
    log.clear();

    child->willMoveToParentViewController(nullptr);
    // removeFromParentViewController sends didMoveToParent(null) itself, after the caller's
    // willMoveToParent(nullptr).
    child->removeFromParentViewController();
    EXPECT_EQ(log, (Log { "child willMoveToParent(null)", "child didMoveToParent(null)" }));
    EXPECT_TRUE(parent->childViewControllers().empty());
}

// This test checks where each hook runs. The present hook runs before anything else. The
// willDisappear and didAppear hooks run right after the controller's own callback. The dismiss
// hook runs last, after the caller's completion.
TEST_F(PresentationTest, HooksRunAroundEveryControllersOwnBehaviour)
{
    installRecordingHooks();
    s_hookLog = &log;
    auto sheet = NamedController::create("sheet", log);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    root->presentViewController(sheet, false, completion("presented"));
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "hook:present root -> sheet", "sheet viewDidLoad", "sheet viewWillAppear", "root viewWillDisappear",
                       "hook:willDisappear root", "root viewDidDisappear", "sheet viewDidAppear", "hook:didAppear sheet", "presented" }));
    log.clear();

    ::testing::internal::CaptureStderr();
    root->presentViewController(NamedController::create("other", log), false, nullptr);
    ::testing::internal::GetCapturedStderr();
    // The present hook has already run by the time the busy presenter refuses the second
    // controller.
    EXPECT_EQ(log, (Log { "hook:present root -> other (busy)" })) << "the present hook runs even when presenting then fails";
    log.clear();

    sheet->dismissViewControllerAnimated(false, nullptr); // no completion: the hook still runs at the end
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "sheet viewWillDisappear", "hook:willDisappear sheet", "root viewWillAppear", "sheet viewDidDisappear",
                       "root viewDidAppear", "hook:didAppear root", "hook:dismiss sheet" }));
    log.clear();

    root->presentViewController(sheet, false, nullptr);
    env.runUntilIdle();
    log.clear();
    root->dismissViewControllerAnimated(false, completion("dismissed"));
    env.runUntilIdle();
    EXPECT_EQ(log.back(), "hook:dismiss root");
    EXPECT_EQ(log[log.size() - 2], "dismissed") << "after the caller's completion";

    // Adding a hook under a name already in use returns false, and the new closure must never run.
    EXPECT_FALSE(UIViewController::addDismissHook("test.recording", [](UIViewController&, bool) { ADD_FAILURE(); }));
}

// Once the window drops the presenter and the test drops its last reference, the in-flight
// transition does not keep root alive and never calls the completion.
TEST_F(PresentationTest, AReleasedPresenterEndsTheTransitionSilently)
{
    auto sheet = NamedController::create("sheet", log);
    bool called = false;
    root->presentViewController(sheet, true, [&] { called = true; });
    window->setRootViewController(nullptr);
    std::weak_ptr<UIViewController> weakRoot = root;
    root.reset();
    EXPECT_TRUE(weakRoot.expired()) << "a transition in flight does not keep the presenter alive";
    env.advance(1);
    EXPECT_FALSE(called);
}
