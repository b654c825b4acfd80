/*
 * Exercises the shared UIApplication: the order of delegate calls and lifecycle notifications at
 * launch and on each state change, URL scheme queries, asynchronous openURL completion, and
 * delivery of URLs, user activities and shortcut items to the delegate. It also covers
 * UIApplicationMain's loop, fatal misuse and the reset between environments. LoggingDelegate and
 * the notification observers that ApplicationTest installs append to one Log, so their entries
 * interleave in the order the application calls them. ExitingDelegate is registered under a name
 * before any test runs, which lets UIApplicationMain and the string form of launch find it.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIWindowScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Turns a state into the lowercase word the expected log strings use; "?" is returned only for a
// value none of the cases name.
std::string stateName(UIApplicationState state)
{
    switch (state) {
    case UIApplicationState::Active:
        return "active";
    case UIApplicationState::Inactive:
        return "inactive";
    case UIApplicationState::Background:
        return "background";
    }
    return "?";
}

// Logs each call with the application state at that moment.
class LoggingDelegate : public UIApplicationDelegate {
public:
    // Only a reference to the log is kept, so the log must outlive the delegate.
    explicit LoggingDelegate(Log& log)
        : m_log(log)
    {
    }

    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& options) override
    {
        // Records the launch options as JSON and the number of connected scenes. The launch test
        // expects one scene and the inactive state here, so the scene is connected before this
        // call and activation comes after it.
        record(application, "didFinishLaunching " + options.toJSON() + " scenes=" + std::to_string(application.connectedScenes().size()));
        // The window is 390 by 844 points and is made key, which the launch test checks through
        // keyWindow.
        setWindow(UIWindow::create(CGRectMake(0, 0, 390, 844)));
        window()->makeKeyAndVisible();
        return true;
    }
    bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options) override
    {
        record(application, "openURL " + url->absoluteString() + " " + options.toJSON());
        return url->scheme() == "vorn";
    }
    bool continueUserActivity(UIApplication& application, const std::shared_ptr<NSUserActivity>& activity, RestorationHandler handler) override
    {
        record(application, "continueUserActivity " + activity->activityType() + " " + activity->webpageURL()->absoluteString());
        // The restoration handler is called at once with an empty list before returning true.
        handler({});
        return true;
    }
    void performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& item, std::function<void(bool)> completion) override
    {
        record(application, "performActionForShortcutItem " + item.type);
        // The completion runs synchronously, which is why the shortcut test can read its result
        // straight after delivering.
        completion(true);
    }
    void willResignActive(UIApplication& application) override { record(application, "willResignActive"); }
    void didEnterBackground(UIApplication& application) override { record(application, "didEnterBackground"); }
    void willEnterForeground(UIApplication& application) override { record(application, "willEnterForeground"); }
    void didBecomeActive(UIApplication& application) override { record(application, "didBecomeActive"); }

private:
    void record(UIApplication& application, const std::string& what)
    {
        // Entries read "delegate <what> (<state>)", with the state taken at the moment of the
        // call.
        m_log.push_back("delegate " + what + " (" + stateName(application.applicationState()) + ")");
    }
    Log& m_log;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Subscribes to the five lifecycle notifications. Each posting appends its name, with " from
    // elsewhere" added when the sender is not the shared application. Tests call this after launch
    // when they want to leave the launch notifications out.
    void observeStateNotifications()
    {
        for (const char* name : { UIApplicationDidFinishLaunchingNotification, UIApplicationWillResignActiveNotification,
                 UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                 UIApplicationDidBecomeActiveNotification }) {
            // The block captures this, and the tokens returned are kept in tokens for the
            // fixture's lifetime.
            tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, [this](const NSNotification& n) {
                // The sender is compared by raw pointer against the current shared application.
                const bool fromApplication = n.object == UIApplication::sharedApplication().get();
                log.push_back(n.name + (fromApplication ? "" : " from elsewhere"));
            }));
        }
    }

    // Declared first, so it is constructed before log and tokens and destroyed after them.
    TestEnvironment env;
    Log log;
    std::vector<std::shared_ptr<void>> tokens;
};

// Read when the queued terminate block runs, not when it is queued, so the test sets it before
// calling UIApplicationMain.
int s_exitStatus = 0;

struct ExitingDelegate : UIApplicationDelegate {
    bool didFinishLaunchingWithOptions(UIApplication&, const Value&) override
    {
        // Terminating from a block on the main queue lets launching finish first. The loop test
        // then finds the application active after UIApplicationMain returns, so activation
        // completes before this block runs.
        DispatchQueue::main()->async([] { UIApplication::terminate(s_exitStatus); });
        return true;
    }
};

// Runs during static initialisation through the immediately invoked lambda; the bool itself is
// never read.
const bool s_registered = [] {
    registerApplicationDelegateClass("ExitingDelegate", [] { return std::make_shared<ExitingDelegate>(); });
    return true;
}();

} // namespace

TEST_F(ApplicationTest, LaunchConnectsTheSceneThenFinishesLaunchingThenBecomesActive)
{
    observeStateNotifications();
    auto application = UIApplication::launch(std::make_shared<LoggingDelegate>(log), Value(Value::Dictionary { { "key", 1 } }));
    // The delegate hears each change before the matching notification is posted, and
    // didBecomeActive already sees the active state. The dictionary with key 1 comes back from
    // toJSON as {"key":1}.
    EXPECT_EQ(log, (Log { "delegate didFinishLaunching {\"key\":1} scenes=1 (inactive)", UIApplicationDidFinishLaunchingNotification,
                       "delegate didBecomeActive (active)", UIApplicationDidBecomeActiveNotification }));
    // launch returns the same object that sharedApplication hands out afterwards.
    EXPECT_EQ(application, UIApplication::sharedApplication());
    EXPECT_EQ(application->applicationState(), UIApplicationState::Active);
    ASSERT_EQ(application->connectedScenes().size(), 1u);
    auto scene = application->connectedScenes().front();
    EXPECT_EQ(scene->activationState(), UISceneActivationState::ForegroundActive);
    EXPECT_EQ(application->keyWindow(), application->delegate()->window());
    // The application's windows are the windows of its only scene.
    EXPECT_EQ(scene->windows(), application->windows());
}

TEST_F(ApplicationTest, StateChangesPostInOrderAndPassThroughTheStepsBetween)
{
    UIApplication::launch(std::make_shared<LoggingDelegate>(log));
    auto application = UIApplication::sharedApplication();
    auto scene = application->connectedScenes().front();
    // Observers go in after launch and the log is cleared, so only entries from the steps below
    // are compared.
    observeStateNotifications();
    log.clear();

    struct Step {
        const char* name;
        // Pointer to the member function that makes the change; the loop calls it on the shared
        // application.
        void (UIApplication::*change)();
        Log expected;
        UIApplicationState state;
        UISceneActivationState sceneState;
    };
    // Steps run in order, and each starts from the state the previous one left. Going from active
    // to background passes through willResignActive, logged while still active. Coming back passes
    // through willEnterForeground, logged while still in the background. A change to a state
    // already held, or one already passed (resigning in the background, entering the foreground
    // while inactive), posts nothing and changes nothing.
    const Step steps[] = {
        { "background from active", &UIApplication::enterBackground,
            { "delegate willResignActive (active)", UIApplicationWillResignActiveNotification, "delegate didEnterBackground (background)",
                UIApplicationDidEnterBackgroundNotification },
            UIApplicationState::Background, UISceneActivationState::Background },
        { "background again", &UIApplication::enterBackground, {}, UIApplicationState::Background, UISceneActivationState::Background },
        { "resign while in the background", &UIApplication::resignActive, {}, UIApplicationState::Background, UISceneActivationState::Background },
        { "active from background", &UIApplication::becomeActive,
            { "delegate willEnterForeground (background)", UIApplicationWillEnterForegroundNotification, "delegate didBecomeActive (active)",
                UIApplicationDidBecomeActiveNotification },
            UIApplicationState::Active, UISceneActivationState::ForegroundActive },
        { "resign", &UIApplication::resignActive, { "delegate willResignActive (active)", UIApplicationWillResignActiveNotification },
            UIApplicationState::Inactive, UISceneActivationState::ForegroundInactive },
        { "foreground while inactive", &UIApplication::enterForeground, {}, UIApplicationState::Inactive, UISceneActivationState::ForegroundInactive },
        { "active again", &UIApplication::becomeActive, { "delegate didBecomeActive (active)", UIApplicationDidBecomeActiveNotification },
            UIApplicationState::Active, UISceneActivationState::ForegroundActive },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        log.clear();
        (*application.*step.change)();
        EXPECT_EQ(log, step.expected);
        EXPECT_EQ(application->applicationState(), step.state);
        EXPECT_EQ(scene->activationState(), step.sceneState);
    }
}

TEST_F(ApplicationTest, CanOpenURLAnswersFromTheInstalledSchemes)
{
    auto application = UIApplication::sharedApplication();
    // Only these schemes count as installed. The cases show that the scheme match ignores case
    // (HTTPS), that http is not covered by https, and that a URL with no scheme is refused.
    Settings::shared().installedURLSchemes = { "https", "mailto", "fb" };
    struct Case {
        const char* url;
        bool expected;
    };
    const Case cases[] = {
        { "https://brindlow.app/help", true },
        { "HTTPS://brindlow.app", true },
        { "mailto:support@brindlow.app?subject=Brindlow%20Feedback", true },
        { "fb://profile", true },
        { "twitter://post", false },
        { "http://brindlow.app", false },
        { "/relative/path", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = NSURL::URLWithString(c.url);
        // Stops the case before dereferencing if the string does not parse.
        ASSERT_TRUE(url);
        EXPECT_EQ(application->canOpenURL(*url), c.expected);
    }
}

TEST_F(ApplicationTest, OpenURLRecordsAndCompletesOnALaterTurn)
{
    auto application = UIApplication::sharedApplication();
    std::vector<bool> results;
    application->openURL(NSURL::URLWithString("https://brindlow.app"), Value(Value::Dictionary {}), [&](bool ok) { results.push_back(ok); });
    application->openURL(NSURL::URLWithString("twitter://post"), Value(), [&](bool ok) { results.push_back(ok); });
    application->openURL(nullptr, Value(), [&](bool ok) { results.push_back(ok); });
    application->openURL(NSURL::URLWithString("https://brindlow.app/no-completion"), Value());
    // No completion has run yet: they are delivered on a later turn of the main queue, which
    // runUntilIdle drains.
    EXPECT_TRUE(results.empty());
    env.runUntilIdle();
    // A null URL completes with false, and the call without a completion reports nothing. Only
    // three of the four calls leave an entry in openedURLs.
    EXPECT_EQ(results, (std::vector<bool> { true, false, false }));
    ASSERT_EQ(application->openedURLs().size(), 3u);
    EXPECT_EQ(application->openedURLs()[1]->absoluteString(), "twitter://post");
}

TEST_F(ApplicationTest, DeliveredURLsActivitiesAndShortcutsReachTheDelegate)
{
    // The shared application exists before launch. launch then gives this same object its
    // delegate, so the pointer taken here serves the later calls.
    auto application = UIApplication::sharedApplication();
    // Without a delegate nothing accepts the URL, so deliverURL answers false.
    EXPECT_FALSE(application->deliverURL(NSURL::URLWithString("vorn://x"))) << "no delegate yet";
    UIApplication::launch(std::make_shared<LoggingDelegate>(log));
    log.clear();

    EXPECT_TRUE(application->deliverURL(NSURL::URLWithString("vorn://open?id=1"), Value(Value::Dictionary { { "source", "test" } })));
    // Omitted options reach the delegate as a Value that serialises to null. The delegate's
    // refusal of the scheme comes back as false.
    EXPECT_FALSE(application->deliverURL(NSURL::URLWithString("other://open")));
    auto activity = NSUserActivity::create(NSUserActivityTypeBrowsingWeb);
    activity->setWebpageURL(NSURL::URLWithString("https://brindlow.app/p/1"));
    EXPECT_TRUE(application->deliverUserActivity(activity));
    bool completed = false;
    application->deliverShortcutItem({ "RateApp", "Rate", {} }, [&](bool ok) { completed = ok; });
    EXPECT_TRUE(completed);
    // Every delivery happens after launch, while the application is active.
    EXPECT_EQ(log, (Log { "delegate openURL vorn://open?id=1 {\"source\":\"test\"} (active)", "delegate openURL other://open null (active)",
                       "delegate continueUserActivity NSUserActivityTypeBrowsingWeb https://brindlow.app/p/1 (active)",
                       "delegate performActionForShortcutItem RateApp (active)" }));
}

TEST_F(ApplicationTest, ApplicationMainRunsTheLoopUntilTerminated)
{
    s_exitStatus = 7;
    // Called with argc 0, no argv and an empty principal class name; the return value is the
    // status given to terminate, 7.
    EXPECT_EQ(UIApplicationMain(0, nullptr, "", "ExitingDelegate"), 7);
    EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationState::Active);
}

TEST(UIApplicationDeathTest, LaunchingAnUnknownDelegateClassOrTwiceIsFatal)
{
    // The threadsafe style re-runs the test binary for each death statement, so each block starts
    // from a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({
        TestEnvironment env;
        UIApplication::launch("NoSuchDelegate");
    }, "NoSuchDelegate");
    EXPECT_DEATH({
        TestEnvironment env;
        UIApplication::launch("ExitingDelegate");
        UIApplication::launch("ExitingDelegate");
    }, "already launched");
}

TEST(UIApplicationReset, EachEnvironmentStartsWithAFreshApplication)
{
    std::weak_ptr<UIApplicationDelegate> weakDelegate;
    std::weak_ptr<UIWindow> weakWindow;
    {
        // The environment is scoped to this block; leaving it must release the delegate and its
        // window.
        TestEnvironment env;
        Log log;
        auto delegate = std::make_shared<LoggingDelegate>(log);
        UIApplication::launch(delegate);
        weakDelegate = delegate;
        weakWindow = delegate->window();
    }
    // Both weak pointers expire, so nothing outside the block still owns the delegate or its
    // window.
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_TRUE(weakWindow.expired());
    // A new environment hands out a shared application with no delegate, windows or scenes.
    TestEnvironment env;
    auto application = UIApplication::sharedApplication();
    EXPECT_EQ(application->delegate(), nullptr);
    EXPECT_TRUE(application->windows().empty());
    EXPECT_TRUE(application->connectedScenes().empty());
    // launch by name succeeds again in the new environment.
    UIApplication::launch("ExitingDelegate"); // may launch again
}
