/*
 * Launches AppDelegate in a TestEnvironment against a JavaScript bundle written to a temporary
 * file. The tests check the order in which packages start, the root view's key, props and splash,
 * how incoming URLs pass through the handlers to JavaScript, universal links and quick actions.
 * The fixture points the shared Settings at the bundle and token in SetUp. launch() runs queued
 * work until idle before returning, and logged() filters the shared PackageLog by a "package:"
 * prefix.
 */
#include "Vorn/AppDelegate.h"

#include "framework/Bridge.h"
#include "framework/RootView.h"
#include "packages/BackgroundFetch.h"
#include "packages/BootSplash.h"
#include "packages/LaunchAttribution.h"
#include "packages/PackageLog.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/NSUserActivity.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// The test checks that this token reaches the attribution package but appears in no log entry.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// A bundle that records, in globals the test reads back, how it was started
// and which links reached it.
const char* const kBundle = R"JS(
var started = [];
var links = [];
host.registerApp("Vorn", function (props) {
  started.push(JSON.stringify(props));
  host.addLinkListener(function (url) { links.push(url); });
});
)JS";

class LaunchedApp : public testing::Test {
protected:
    void SetUp() override
    {
        // The suffix length 3 keeps ".js" while mkstemps replaces the six X's. The descriptor is
        // closed and the file is rewritten through ofstream.
        char path[] = "/tmp/vorn-bundle-XXXXXX.js";
        const int fd = mkstemps(path, 3);
        ASSERT_GE(fd, 0);
        close(fd);
        m_bundlePath = path;
        std::ofstream(m_bundlePath) << kBundle;
        // Settings is a shared singleton, so every test starts from these values and may change
        // them before launch().
        Settings::shared().bundleURL = "file://" + m_bundlePath;
        Settings::shared().attributionToken = kToken;
    }

    void TearDown() override { std::remove(m_bundlePath.c_str()); }

    std::shared_ptr<AppDelegate> launch()
    {
        auto delegate = std::make_shared<AppDelegate>();
        m_application = UIApplication::launch(delegate);
        // Runs the work the launch queued, so the packages and the bundle have run before any
        // assertion.
        env.runUntilIdle();
        return delegate;
    }

    std::vector<std::string> logged(const std::string& package)
    {
        std::vector<std::string> found;
        for (const auto& entry : PackageLog::shared().entries())
            if (entry.rfind(package + ":", 0) == 0)
                found.push_back(entry);
        return found;
    }

    TestEnvironment env;
    std::string m_bundlePath;
    std::shared_ptr<UIApplication> m_application;
};

TEST_F(LaunchedApp, StartsThePackagesAroundTheFrameworkInLaunchOrder)
{
    auto delegate = launch();

    // The package names, in the order they were first told something.
    std::vector<std::string> order;
    for (const auto& entry : PackageLog::shared().entries()) {
        // An entry without ':' gives npos, so the whole entry counts as its package name.
        auto package = entry.substr(0, entry.find(':'));
        if (std::find(order.begin(), order.end(), package) == order.end())
            order.push_back(package);
    }
    // "update-client" is expected here even though this file includes no header for it; only its
    // log entries are checked.
    EXPECT_EQ(order, (std::vector<std::string> { "launch-attribution", "boot-splash", "update-client", "background-fetch" }));

    auto attribution = LaunchAttribution::lastStarted();
    ASSERT_TRUE(attribution);
    EXPECT_EQ(attribution->appName(), "brindlow");
    EXPECT_TRUE(attribution->tokenEquals(kToken));
    // Scans every log entry for the token; the streamed entry names the one that leaks it.
    for (const auto& entry : PackageLog::shared().entries())
        EXPECT_EQ(entry.find(kToken), std::string::npos) << entry;
    EXPECT_TRUE(BackgroundFetch::sharedInstance().launched());
}

TEST_F(LaunchedApp, RunsTheBundleUnderTheAppKeyWithEmptyPropsBehindTheSplash)
{
    auto delegate = launch();

    auto rootView = delegate->rootView();
    ASSERT_TRUE(rootView);
    // The key and props were set before the base made the root view and started JavaScript.
    EXPECT_EQ(rootView->appKey(), "Vorn");
    EXPECT_EQ(rootView->initialProps(), Value(Value::Dictionary {}));
    EXPECT_EQ(delegate->bridge()->evaluate("started.join('|')"), Value("{}"));

    EXPECT_EQ(m_application->keyWindow(), delegate->window());
    auto splash = BootSplash::splashView();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->superview(), rootView);
    EXPECT_EQ(splash->accessibilityIdentifier(), "BootSplash");
}

TEST_F(LaunchedApp, AMissingBundleURLLaunchesWithoutRunningJavaScript)
{
    // Unparsable text as the bundle URL leaves the bridge NotLoaded, while the packages still
    // launch.
    Settings::shared().bundleURL = "not a url";
    auto delegate = launch();
    EXPECT_EQ(delegate->bridge()->bundleState().status, BundleStatus::NotLoaded);
    EXPECT_TRUE(BackgroundFetch::sharedInstance().launched());
}

TEST_F(LaunchedApp, IncomingURLsGoToTheFirstHandlerThatClaimsThem)
{
    launch();
    struct Case {
        std::string url;
        bool claimed;
        std::vector<std::string> socialLogin, socialSignIn;
        bool reachesJavaScript;
    };
    // The first scheme is claimed by social-login. The second is passed on to social-sign-in,
    // which claims it. An app link is passed on by both and reaches the JavaScript listener.
    const auto first = Settings::shared().socialLoginScheme + "://authorize?code=1";
    const auto second = Settings::shared().secondSocialLoginScheme + ":/oauth2redirect";
    const std::vector<Case> cases = {
        { first, true, { "social-login: claimed " + first }, {}, false },
        { second, true, { "social-login: passed on " + second }, { "social-sign-in: claimed " + second }, false },
        { "vorn://profile/7", true, { "social-login: passed on vorn://profile/7" }, { "social-sign-in: passed on vorn://profile/7" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared per case, so logged() sees only this delivery's entries.
        PackageLog::shared().clear();
        EXPECT_EQ(m_application->deliverURL(NSURL::URLWithString(c.url)), c.claimed);
        env.runUntilIdle();
        EXPECT_EQ(logged("social-login"), c.socialLogin);
        EXPECT_EQ(logged("social-sign-in"), c.socialSignIn);
        // The URL is JSON-encoded so it becomes a quoted JavaScript string. Without a delegate the
        // result is a null Value, which fails against the expected bool.
        auto links = m_application->delegate() ? std::static_pointer_cast<AppDelegate>(m_application->delegate())->bridge()->evaluate("links.indexOf(" + Value(c.url).toJSON() + ") >= 0") : Value();
        EXPECT_EQ(links, Value(c.reachesJavaScript));
    }
}

TEST_F(LaunchedApp, AnUnclaimedURLIsRefusedWhenNoListenerIsThere)
{
    // No bundle runs, so no link listener is registered and an app link that no handler claims is
    // refused.
    Settings::shared().bundleURL = "file:///nonexistent/bundle.js";
    launch();
    EXPECT_FALSE(m_application->deliverURL(NSURL::URLWithString("vorn://profile/7")));
}

TEST_F(LaunchedApp, UniversalLinksAlwaysReturnTrueAndNeverReachJavaScript)
{
    auto delegate = launch();
    auto browsing = NSUserActivity::create(NSUserActivityTypeBrowsingWeb);
    browsing->setWebpageURL(NSURL::URLWithString("https://brindlow.app/p/1"));
    EXPECT_TRUE(m_application->deliverUserActivity(browsing));
    // An activity that is not web browsing is also answered true, and is only logged as ignored.
    EXPECT_TRUE(m_application->deliverUserActivity(NSUserActivity::create("com.brindlow.handoff")));
    env.runUntilIdle();
    EXPECT_EQ(logged("link-attribution"), (std::vector<std::string> {
        "link-attribution: continued link https://brindlow.app/p/1", "link-attribution: ignored a user activity" }));
    EXPECT_EQ(delegate->bridge()->evaluate("links.length"), Value(0));
}

TEST_F(LaunchedApp, QuickActionsOpenTheirAddressOnlyWhenItCanBeOpenedAndAlwaysComplete)
{
    launch();
    Settings::shared().productWebSite = "https://example.org/brindlow";
    Settings::shared().appStoreId = "987654321";
    Settings::shared().supportEmail = "help@example.org";
    struct Case {
        std::string type;
        std::set<std::string> installed;
        std::string opened; // empty: nothing opened
    };
    // An address opens only when its scheme is in installedURLSchemes. Matching is case-sensitive,
    // so "contactsupport" opens nothing. Every case completes exactly once with true.
    const std::vector<Case> cases = {
        { "ContactSupport", { "https" }, "https://example.org/brindlow" },
        { "RateApp", { "https" }, "https://apps.apple.com/app/id987654321?action=write-review" },
        { "GiveFeedback", { "mailto" }, "mailto:help@example.org?subject=Brindlow%20Feedback" },
        { "GiveFeedback", { "https" }, "" },
        { "contactsupport", { "https" }, "" },
        { "Unknown", { "https", "mailto" }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Settings::shared().installedURLSchemes = c.installed;
        // openedURLs accumulates across cases, so each case compares against the count before it.
        const size_t before = m_application->openedURLs().size();
        std::vector<bool> completions;
        m_application->deliverShortcutItem({ c.type, "", {} }, [&](bool succeeded) { completions.push_back(succeeded); });
        env.runUntilIdle();
        EXPECT_EQ(completions, std::vector<bool> { true });
        const auto& opened = m_application->openedURLs();
        if (c.opened.empty()) {
            EXPECT_EQ(opened.size(), before);
        } else {
            ASSERT_EQ(opened.size(), before + 1);
            EXPECT_EQ(opened.back()->absoluteString(), c.opened);
        }
    }
}

TEST(QuickActionAddress, AnUnbuildableAddressOpensNothingButStillCompletes)
{
    TestEnvironment env;
    // An email setting that cannot form a mailto URL opens nothing, yet the completion still
    // reports true.
    Settings::shared().supportEmail = "not an address";
    auto application = UIApplication::launch(std::make_shared<AppDelegate>());
    env.runUntilIdle();
    bool completed = false;
    application->deliverShortcutItem({ "GiveFeedback", "", {} }, [&](bool succeeded) { completed = succeeded; });
    env.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(application->openedURLs().empty());
}

} // namespace
