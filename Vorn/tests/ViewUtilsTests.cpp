/*
 * Exercises the ViewUtils module's non-animation calls through the JavaScript bridge that
 * ViewUtilsTest sets up: its registration, the store review poll, launch tasks, display-link
 * position tracking, input focus, location accuracy, the active key window lookup and request id
 * generation. Each test drives JavaScript with `run` or `settle`, moves the fake clock with
 * `env.advance`, and then checks native views, the module's `positionLink` or the promise outcome
 * that `watch` records. The request id tests share reply state with a loopback HTTP server whose
 * handlers run on the server's thread, so that state sits behind one mutex and is declared before
 * the server that uses it.
 */
#include "Vorn/ViewUtils.h"

#include "Vorn/tests/ViewUtilsFixture.h"
#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"
#include "platform/quartzcore/CADisplayLink.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

namespace {

// One frame at sixty per second; advancing by it lets the next display-link callback run.
constexpr double kFrame = 1.0 / 60;

// A window of a class the system makes, such as the keyboard's.
class SystemWindow : public UIWindow {
public:
    // Makes a window that reports a chosen class name and level, so the review poll can meet the
    // system's keyboard windows without a real keyboard.
    static std::shared_ptr<SystemWindow> create(std::string className, double level)
    {
        auto window = adopt(new SystemWindow(std::move(className)));
        window->setWindowLevel(level);
        return window;
    }
    // The poll tells keyboard windows apart by this name, not by the C++ type.
    std::string className() const override { return m_className; }

private:
    explicit SystemWindow(std::string className)
        : UIWindow(CGRectMake(0, 0, 390, 844))
        , m_className(std::move(className))
    {
    }
    std::string m_className;
};

// The framework's own text view classes derive from the platform's.
class FrameworkTextView : public UITextView {
public:
    // A subclass of the platform text view; focusInput must still treat it as a text input, as the
    // focus test below expects.
    static std::shared_ptr<FrameworkTextView> create() { return adopt(new FrameworkTextView); }

private:
    FrameworkTextView()
        : UITextView(CGRectMake(0, 0, 100, 40))
    {
    }
};

TEST_F(ViewUtilsTest, IsAViewManagerNamedByItsClassOnTheUIManagerQueue)
{
    auto module = utils();
    ASSERT_TRUE(module);
    // The module answers to the same name from JavaScript and as a component, and its calls run on
    // the UI manager's queue, not the main one.
    EXPECT_EQ(module->jsName(), "ViewUtils");
    EXPECT_EQ(module->componentName(), "ViewUtils");
    EXPECT_EQ(module->callQueue(), bridge->uiManagerQueue());
    // Pins the exported methods exactly, so adding or removing one breaks this line.
    EXPECT_EQ(run("Object.keys(utils).sort().join()").asString(),
        "animateArc,animateArc1,animateGenie,checkForStoreReviewPrompt,focusInput,generateRequestId,getLocationAccuracy,runLaunchTasks,"
        "trackPositionOfOtherView");
}

// The review prompt waits for the keyboard's windows: one of them at index 1
// of a list longer than when the call came.
TEST_F(ViewUtilsTest, TheReviewPollAnswersFalseAfterAbout5Seconds)
{
    // The poll looks at the app's windows, so a visible key window must exist first.
    window->makeKeyAndVisible();
    run("watch(utils.checkForStoreReviewPrompt())");
    env.advance(4.9);
    EXPECT_EQ(outcome(), "pending");
    // Lands 1 ms short of the deadline: 251 checks at 0.02 s apart end at 251 × 0.02 = 5.02 s.
    env.advance(5.019 - 4.9);
    EXPECT_EQ(outcome(), "pending");
    env.advance(0.001);
    EXPECT_EQ(outcome(), "resolved false") << "check 251 falls at 5.02 s";
}

TEST_F(ViewUtilsTest, TheReviewPollLooksForAKeyboardWindowAtIndex1OfAGrownList)
{
    // One window to create: the class name it reports and its window level.
    struct Window {
        const char* className;
        double level;
    };
    // Windows present when the call comes, windows added one second later, and the outcome the
    // promise must reach.
    struct Case {
        const char* name;
        std::vector<Window> before;
        std::vector<Window> during;
        const char* expected;
    };
    const Window app { "UIWindow", UIWindowLevelNormal };
    const Window effects { "UITextEffectsWindow", UIWindowLevelNormal };
    // A keyboard window only counts at index 1 of a list that has grown; one at a lower level than
    // the app's must not count, and a list that grows to a single window has no index 1.
    const Case cases[] = {
        { "text effects window above the app", { app }, { effects }, "resolved true" },
        { "remote keyboard window above the app", { app }, { { "UIRemoteKeyboardWindow", UIWindowLevelNormal } }, "resolved true" },
        { "keyboard window below the app", { app }, { { "UITextEffectsWindow", -1 } }, "resolved false" },
        { "another class", { app }, { { "UIWindow", UIWindowLevelAlert } }, "resolved false" },
        { "growth above a keyboard window already at index 1", { app, effects }, { { "UIWindow", UIWindowLevelAlert } }, "resolved true" },
        { "a keyboard window at index 1 and no growth", { app, effects }, {}, "resolved false" },
        { "a grown list of one", {}, { effects }, "resolved false" },
    };
    // Drops the fixture's window so each case's list holds only its own windows; the local
    // `windows` vector releases them at the end of each pass.
    window.reset(); // each case brings all its windows
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::shared_ptr<UIWindow>> windows;
        const auto add = [&](const std::vector<Window>& list) {
            for (const auto& spec : list)
                windows.push_back(SystemWindow::create(spec.className, spec.level));
        };
        add(testCase.before);
        run("watch(utils.checkForStoreReviewPrompt())");
        env.advance(1);
        add(testCase.during);
        // 0.02 s is one more poll tick, so a true outcome must already show here, well before the
        // deadline.
        env.advance(0.02);
        if (std::string(testCase.expected) == "resolved true") {
            EXPECT_EQ(outcome(), testCase.expected) << "at the next check";
        }
        // Passes the 5.02 s deadline so that false cases settle too.
        env.advance(5);
        EXPECT_EQ(outcome(), testCase.expected);
    }
}

TEST_F(ViewUtilsTest, LaunchTasksSwitchTrackingOnForTheTopmostPresentedScreen)
{
    run("utils.runLaunchTasks()");
    // Without a key window nothing is presented, so no view gets a tracker.
    EXPECT_FALSE(viewTracker(*rootView)) << "no key window: no presented screen";

    window->makeKeyAndVisible();
    auto modal = UIViewController::create();
    screen->presentViewController(modal, false);
    env.runUntilIdle();
    run("utils.runLaunchTasks()");
    // The tracker goes to the topmost presented controller's view, here the modal, and the root
    // screen's view is left without one.
    EXPECT_TRUE(viewTracker(*modal->view()));
    EXPECT_FALSE(viewTracker(*rootView));
}

// The node sits at (0, 0, 20, 20) inside a box whose origin is (10, 100), so its centre starts at
// (10, 10) in the box; the target's centre is (170, 330) in the root.
class PositionTrackingTest : public ViewUtilsTest {
protected:
    void SetUp() override
    {
        ViewUtilsTest::SetUp();
        window->makeKeyAndVisible();
        run(R"(
            globalThis.box = place("box", 10, 100, 200, 200);
            globalThis.node = place("node", 0, 0, 20, 20, box);
            globalThis.target = place("target", 150, 300, 40, 60);
        )");
        node = viewFor(run("node"));
    }

    std::shared_ptr<UIView> node;
};

TEST_F(PositionTrackingTest, TheNodeFollowsTheTrackingNodeEveryFrame)
{
    run("utils.trackPositionOfOtherView(root, 'node', 'target')");
    // The link moves the node only when a frame fires, not when tracking starts.
    EXPECT_EQ(node->center(), CGPointMake(10, 10)) << "nothing before the first frame";
    env.advance(kFrame);
    // The target's centre (170, 330), taken into the box's space by subtracting its origin (10,
    // 100), gives (160, 230).
    EXPECT_EQ(node->center(), CGPointMake(170 - 10, 330 - 100));
    EXPECT_EQ(node->bounds().size, CGSizeMake(20, 20)) << "only the centre moves";

    run("host.views.setFrame(target, 50, 50, 10, 10)");
    env.advance(kFrame);
    // The new frame's centre is (55, 55), so the node lands at (45, -45) in the box.
    EXPECT_EQ(node->center(), CGPointMake(55 - 10, 55 - 100));
}

TEST_F(PositionTrackingTest, ANodeOutOfAnyWindowIsSkippedWhileTheLinkRunsOn)
{
    run("utils.trackPositionOfOtherView(root, 'node', 'target')");
    env.advance(kFrame);
    rootView->removeFromSuperview();
    run("host.views.setFrame(target, 50, 50, 10, 10)");
    env.advance(1);
    // While the root view is out of the window, each frame leaves the node where the last one put
    // it.
    EXPECT_EQ(node->center(), CGPointMake(160, 230));
    ASSERT_TRUE(utils()->positionLink());
    // Skipping frames does not invalidate the link, so tracking resumes once the view is back.
    EXPECT_TRUE(utils()->positionLink()->isValid());

    window->addSubview(rootView);
    env.advance(kFrame);
    EXPECT_EQ(node->center(), CGPointMake(45, -45));
}

TEST_F(PositionTrackingTest, AConversionWithoutAFinitePositionLeavesTheNode)
{
    // Scaling by this much makes the converted centre non-finite, and the node must then stay put.
    viewFor(run("target"))->setTransform(CGAffineTransformMakeScale(1e308, 1e308));
    run("utils.trackPositionOfOtherView(root, 'node', 'target')");
    env.advance(kFrame);
    EXPECT_EQ(node->center(), CGPointMake(10, 10));
}

TEST_F(PositionTrackingTest, EachCallRunsItsOwnLinkUntilAViewIsReleased)
{
    // Releases the fixture's strong reference so that dropping the node can free it.
    node.reset();
    run("host.views.drop(node); host.views.drop(target)");
    for (const auto& [dropped, kept] : { std::pair("node", "target"), std::pair("target", "node") }) {
        SCOPED_TRACE(dropped);
        run("globalThis.node = place('node', 0, 0, 20, 20, box); globalThis.target = place('target', 150, 300, 40, 60)");
        std::weak_ptr<UIView> weakNode = viewFor(run("node"));
        std::weak_ptr<UIView> weakTarget = viewFor(run("target"));

        run("utils.trackPositionOfOtherView(root, 'node', 'target')");
        std::weak_ptr<CADisplayLink> first = utils()->positionLink();
        run("utils.trackPositionOfOtherView(root, 'node', 'target')");
        std::weak_ptr<CADisplayLink> second = utils()->positionLink();
        ASSERT_FALSE(first.expired());
        // A second call starts a new link and the module keeps only the later one.
        EXPECT_NE(first.lock(), second.lock()) << "the module remembers the later link";
        env.advance(kFrame);
        EXPECT_TRUE(first.lock()->isValid()) << "the earlier link runs on";
        EXPECT_EQ(weakNode.lock()->center(), CGPointMake(160, 230));

        run(std::string("host.views.drop(") + dropped + ")");
        env.advance(kFrame);
        // Dropping either view ends both links, so neither link keeps the other view alive.
        EXPECT_TRUE(first.expired());
        EXPECT_TRUE(second.expired());
        EXPECT_FALSE(utils()->positionLink());
        run(std::string("host.views.drop(") + kept + ")");
        // Both views are freed once the kept one is dropped too, so no link holds them.
        EXPECT_TRUE(weakNode.expired());
        EXPECT_TRUE(weakTarget.expired());
    }
}

TEST_F(PositionTrackingTest, AnythingThatNamesNoViewStartsNoLink)
{
    // An unknown tag, a missing or empty nativeID, or a negative tag must each start no link and
    // move nothing.
    for (const char* call : { "utils.trackPositionOfOtherView(9999, 'node', 'target')", "utils.trackPositionOfOtherView(root, 'missing', 'target')",
             "utils.trackPositionOfOtherView(root, 'node', 'missing')", "utils.trackPositionOfOtherView(root, '', 'target')",
             "utils.trackPositionOfOtherView(-1, '', '')" }) {
        SCOPED_TRACE(call);
        run(call);
        env.advance(kFrame);
        EXPECT_FALSE(utils()->positionLink());
        EXPECT_EQ(node->center(), CGPointMake(10, 10));
    }
    // A string tag fails the bridge's argument check with a TypeError; rfind at 0 tests for the
    // prefix.
    EXPECT_EQ(run("attempt(() => utils.trackPositionOfOtherView('1', 'node', 'target'))").asString().rfind("TypeError: ", 0), 0u);
}

TEST_F(ViewUtilsTest, FocusInputFocusesTheViewOrTheFirstTextInputUnderIt)
{
    window->makeKeyAndVisible();
    auto field = UITextField::create(CGRectMake(0, 0, 100, 40));
    const int fieldTag = mountNative(field, "field");

    // Pre-order: the nested text view comes before the later sibling field.
    auto nestedTextView = FrameworkTextView::create();
    auto laterField = UITextField::create();
    auto form = viewFor(run("place('form', 0, 100, 390, 200)"));
    auto group = UIView::create();
    group->addSubview(UIView::create());
    group->addSubview(nestedTextView);
    form->addSubview(group);
    form->addSubview(laterField);

    // This view holds only a plain child, so focusing it must find no input.
    viewFor(run("place('plain', 0, 300, 390, 200)"))->addSubview(UIView::create());
    // Lets the native additions settle before any search.
    env.runUntilIdle();

    struct Case {
        std::string call;
        std::shared_ptr<UIView> focused;
    };
    // Searching from the field's tag still finds the form, so the search reaches beyond the given
    // tag's own subtree.
    const Case cases[] = {
        { "utils.focusInput(root, 'field')", field },
        { "utils.focusInput(root, 'form')", nestedTextView },
        { "utils.focusInput(" + std::to_string(fieldTag) + ", 'form')", nestedTextView },
        { "utils.focusInput(root, 'plain')", nullptr },
        { "utils.focusInput(root, 'missing')", nullptr },
        { "utils.focusInput(root, '')", nullptr },
        { "utils.focusInput(9999, 'field')", nullptr },
    };
    const std::shared_ptr<UIView> inputs[] = { field, nestedTextView, laterField };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.call);
        run(testCase.call);
        for (const auto& input : inputs) {
            EXPECT_EQ(input->isFirstResponder(), input == testCase.focused);
            // Resigning after each case keeps one case's focus from leaking into the next.
            input->resignFirstResponder();
        }
    }
}

TEST_F(ViewUtilsTest, LocationAccuracyComesFromTheUsersSetting)
{
    for (bool reduced : { false, true }) {
        // The shared setting alone decides whether the promise reports full or reduced accuracy.
        Settings::shared().reducedLocationAccuracy = reduced;
        EXPECT_EQ(settle("utils.getLocationAccuracy()"), reduced ? R"(resolved {"accuracy":"reduced"})" : R"(resolved {"accuracy":"full"})");
    }
}

TEST(ViewUtilsActiveKeyWindow, IsTheKeyWindowOfAForegroundActiveScene)
{
    TestEnvironment env;
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    window->makeKeyAndVisible();
    // A visible key window is not enough before the application has launched.
    EXPECT_EQ(ViewUtils::activeKeyWindow(), nullptr) << "no scene before launch";

    class Delegate : public UIApplicationDelegate { };
    auto application = UIApplication::launch(std::make_shared<Delegate>());
    EXPECT_EQ(ViewUtils::activeKeyWindow(), window);
    // A scene that is not active has no active key window.
    application->resignActive();
    EXPECT_EQ(ViewUtils::activeKeyWindow(), nullptr);
    application->becomeActive();
    // A hidden window stops being the key window, so none is returned.
    window->setHidden(true);
    EXPECT_EQ(ViewUtils::activeKeyWindow(), nullptr) << "no key window";
}

// A key-shaped string; the tests check that it never shows in a rejection.
const std::string kKey = "sk_live_4f9a2c";

// A device-identification service on a loopback port. "/stalled" holds its
// answer until the test opens the gate.
class RequestIdTest : public ViewUtilsTest {
protected:
    void SetUp() override
    {
        ViewUtilsTest::SetUp();
        // Points the module at the loopback server for every request in these tests.
        Settings::shared().deviceIdentificationEndpoint = server.url("/v1/visitor");
    }
    // Opens the gate so that a stalled handler returns and the server can stop.
    void TearDown() override { stalled.open(); }

    static std::string call(const std::string& apiKey, const std::string& userId)
    {
        // JSON dumping quotes and escapes the strings, so line breaks reach the module as
        // characters inside JavaScript string literals.
        return "utils.generateRequestId(" + nlohmann::json(apiKey).dump() + ", " + nlohmann::json(userId).dump() + ")";
    }

    void reply(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    int requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void waitForARequest()
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_requests > 0; });
    }

    // A stalled transfer keeps its thread busy, and advance() first waits
    // for every queue to go quiet; so time moves here by hand.
    void advanceWhileTransferring(double seconds)
    {
        // Saturates so that a large step cannot overflow the clock.
        const TimePoint target = saturatingAdd(env.clock().now(), durationFromSeconds(seconds));
        env.clock().set(target);
        // Fires the timers due by the new time, then runs what they put on the main queue.
        dispatch::releaseDue(target);
        dispatch::drainMainQueue();
    }

    // Written on the server's thread; declared first, as the server's handlers use them until it stops.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_requests = 0;
    std::string m_linkedId;
    int m_status = 200;
    std::string m_body = R"({"requestId": "1718000000000.aBcDeF"})";
    Gate stalled;
    // One route counts the request, records the body's linkedId and replies with the configured
    // status and body; the other counts, wakes waiters and blocks until the gate opens.
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        routes.Post("/v1/visitor", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            ++m_requests;
            m_linkedId = nlohmann::json::parse(request.body).value("linkedId", "");
            response.status = m_status;
            response.set_content(m_body, "application/json");
        });
        routes.Post("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                ++m_requests;
            }
            // Notifies after releasing the lock so a waiter can take it at once.
            m_arrived.notify_all();
            stalled.wait();
            response.set_content(R"({"requestId": "late"})", "application/json");
        });
    } };

};

TEST_F(RequestIdTest, ResolvesTheServicesRequestIdForTheUser)
{
    EXPECT_EQ(settle(call(kKey, "user-17")), "resolved \"1718000000000.aBcDeF\"");
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_linkedId, "user-17");
}

TEST_F(RequestIdTest, FailuresRejectWithTheDescriptionAndNeverShowTheKey)
{
    const std::string refusedKey = "The API key holds a line break or another control character.";
    struct Case {
        std::string apiKey;
        std::string userId;
        std::string description;
    };
    const Case cases[] = {
        { kKey, "user-17", "The device-identification service did not accept the API key (HTTP status 401)." },
        { kKey + "\r\nX-Admin: yes", "user-17", refusedKey },
        { kKey + "\n", "user-17", refusedKey },
        { kKey, "user-17\r\nX-Admin: yes", "The linked id holds a line break." },
        { "", "user-17", "Device identification needs an API key." },
    };
    // The reply body echoes the key, so a rejection built from the body would fail the check for
    // the key below.
    reply(401, R"({"error": "unknown key )" + kKey + R"("})");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.description);
        const auto answer = settle(call(testCase.apiKey, testCase.userId));
        // Every failure rejects with code "error", and the native error carries the same
        // description.
        EXPECT_EQ(answer, "rejected error: " + testCase.description + R"( | {"localizedDescription":")" + testCase.description + "\"}");
        EXPECT_EQ(answer.find(kKey), std::string::npos);
    }
    // A key with a control character, a linked id with a line break and an empty key are refused
    // before sending, so only the 401 case reaches the server.
    EXPECT_EQ(requests(), 1) << "refused requests are not sent";
}

TEST_F(RequestIdTest, RejectsAfter60SecondsWithoutAnAnswer)
{
    Settings::shared().deviceIdentificationEndpoint = server.url("/stalled");
    bridge->evaluate("watch(" + call(kKey, "user-17") + ")");
    // The request must reach the server before the clock moves, or the timeout would start later.
    waitForARequest();
    advanceWhileTransferring(59.999);
    EXPECT_EQ(outcome(), "pending");
    // The total reaches exactly 60 s, the point at which the transfer is abandoned.
    advanceWhileTransferring(0.001);
    env.runUntilIdle(); // the transfer has stopped without the server's help
    EXPECT_EQ(outcome(), R"(rejected error: Device identification failed: timed out after 60 seconds. | {"localizedDescription":"Device identification failed: timed out after 60 seconds."})");
    // Lets the stalled handler answer; the outcome has already been fixed by the timeout.
    stalled.open();
    env.runUntilIdle();
}

} // namespace
