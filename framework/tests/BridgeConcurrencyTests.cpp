/*
 * Exercises the bridge end to end on the test environment's virtual clock: setup and teardown
 * threading, JavaScript timers, bundle loading from files and HTTP, app registration, link events,
 * exit requests and the font-size setting. Each test gets a fresh bridge from the fixture, which
 * also installs a `now()` global reading mediaTime(), so timer callbacks record virtual seconds
 * that env.advance moves forward. env.runUntilIdle drains queued main-thread and JavaScript work
 * between steps without moving the clock, and evaluate returns a script's result synchronously, so
 * expectations can read state straight after each step.
 */
#include "framework/Bridge.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/LinkingManager.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "framework/tests/TestSupport.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Set by the module's constructor, which may run on a different thread from the test body that
// reads them, hence atomics.
std::atomic<bool> s_mainSetupOnMainThread { false };
std::atomic<int> s_mainSetupCount { 0 };

// A module that asks for main-queue setup; its constructor records where it was built, and the
// first test checks that record.
class MainQueueSetupModule : public NativeModule {
public:
    MainQueueSetupModule()
    {
        s_mainSetupOnMainThread = isMainThread();
        ++s_mainSetupCount;
    }
    bool requiresMainQueueSetup() const override { return true; }
};

} // namespace

// Exported so that bridge setup builds it and moduleForName finds it under this name.
VORN_EXPORT_MODULE(MainQueueSetupModule);

namespace {

class BridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        bridge = Bridge::create();
        bridge->setUp();
        // The host's clock, readable from JavaScript.
        bridge->runOnJSThread([](JavaScriptRuntime& runtime) {
            runtime.setGlobalProperty("now", runtime.createFunction("now", 0, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue>) {
                // mediaTime() follows the virtual clock: it reads 0 at the start, and 0.125 after
                // env.advance(0.125).
                return runtime.number(mediaTime());
            }));
        });
        // runOnJSThread only queues the block, so this drains it before any test body runs script
        // that calls now().
        env.runUntilIdle();
    }

    std::string writeBundle(const std::string& name, const std::string& source)
    {
        // The process id keeps parallel test processes from overwriting each other's bundles; the
        // path is remembered so TearDown can delete it.
        auto path = std::filesystem::temp_directory_path() / ("vorn-framework-" + std::to_string(::getpid()) + "-" + name);
        // The temporary stream is flushed and closed at the end of this statement, before the URL
        // is handed out.
        std::ofstream(path) << source;
        m_files.push_back(path);
        return "file://" + path.string();
    }

    // Removes every bundle writeBundle made, whether or not the test's expectations passed.
    void TearDown() override
    {
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    TestEnvironment env;
    std::shared_ptr<Bridge> bridge;

private:
    std::vector<std::filesystem::path> m_files;
};

TEST_F(BridgeTest, SetupMakesModulesOnTheMainThreadAndTheRuntimeOnTheJavaScriptThread)
{
    EXPECT_TRUE(s_mainSetupOnMainThread);
    EXPECT_TRUE(bridge->moduleForName("MainQueueSetupModule"));
    EXPECT_EQ(Bridge::current(), bridge);

    std::string queueLabel;
    // These start from the opposite of the expected values, so a block that never ran fails the
    // checks.
    bool onMainThread = true;
    bool hasRuntime = false;
    bridge->runOnJSThread([&](JavaScriptRuntime& runtime) {
        queueLabel = DispatchQueue::current()->label();
        onMainThread = isMainThread();
        hasRuntime = bridge->runtime() == &runtime;
    });
    // Drains the queued block before the captured values are read.
    env.runUntilIdle();
    EXPECT_EQ(queueLabel, "com.vorn.JavaScript");
    EXPECT_FALSE(onMainThread);
    EXPECT_TRUE(hasRuntime);
    EXPECT_EQ(bridge->uiManagerQueue()->label(), "com.vorn.UIManagerQueue");
}

TEST_F(BridgeTest, TeardownReleasesTheRuntimeOnTheJavaScriptThread)
{
    // The int is owned only by the closure of a JavaScript function, so its expiry shows that the
    // runtime and its globals were destroyed.
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> weakCaptured = captured;
    bridge->runOnJSThread([captured = std::move(captured)](JavaScriptRuntime& runtime) {
        runtime.setGlobalProperty("holder", runtime.createFunction("holder", 0, [captured](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue>) {
            return runtime.number(*captured);
        }));
    });
    EXPECT_EQ(bridge->evaluate("holder()"), Value(7));

    bridge->invalidate();
    env.runUntilIdle();
    // Invalidation must release the runtime; afterwards, blocks for the JavaScript thread are
    // dropped and evaluate returns an empty Value.
    EXPECT_TRUE(weakCaptured.expired());
    bool ran = false;
    bridge->runOnJSThread([&](JavaScriptRuntime&) { ran = true; });
    env.runUntilIdle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(bridge->evaluate("1"), Value());
}

TEST_F(BridgeTest, DroppingTheLastReferenceTearsDownToo)
{
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> weakCaptured = captured;
    bridge->runOnJSThread([captured = std::move(captured)](JavaScriptRuntime& runtime) {
        runtime.setGlobalProperty("holder", runtime.createFunction("holder", 0, [captured](JavaScriptRuntime&, const JSValue&, std::span<const JSValue>) { return JSValue(); }));
    });
    env.runUntilIdle();
    // Clears the current-bridge pointer as well as the test's own, so the reset leaves the test
    // holding no reference.
    Bridge::setCurrent(nullptr);
    bridge.reset();
    env.runUntilIdle();
    EXPECT_TRUE(weakCaptured.expired());
}

TEST_F(BridgeTest, EvaluateKeepsTheMainQueueRunningWhileItWaits)
{
    bridge->runOnJSThread([](JavaScriptRuntime& runtime) {
        runtime.setGlobalProperty("askMain", runtime.createFunction("askMain", 0, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue>) {
            bool onMain = false;
            // evaluate is called from the main thread, so this sync would never return if evaluate
            // blocked the main queue while waiting for its result.
            DispatchQueue::main()->sync([&] { onMain = DispatchQueue::main()->isCurrent(); });
            return runtime.boolean(onMain);
        }));
    });
    EXPECT_EQ(bridge->evaluate("askMain()"), Value(true));
}

TEST_F(BridgeTest, TimeoutsFireAtTheirVirtualDeadlineAndNotBefore)
{
    bridge->evaluate("var fired = []; setTimeout((a, b) => fired.push([now(), a, b]), 250, 'x', 2);"
                     "setTimeout(() => fired.push([now(), 'zero']));");
    // The zero-delay callback has run by the second evaluate, while the 250 ms one is still
    // waiting on the clock.
    EXPECT_EQ(bridge->evaluate("fired.map(f => f[1])"), Value(Value::Array { "zero" })) << "a zero delay still waits for the next turn";
    env.advance(0.125);
    EXPECT_EQ(bridge->evaluate("fired.length"), Value(1));
    // 0.125 + 0.124 = 0.249 s, still short of the 0.25 s deadline; the next 0.001 reaches it
    // exactly, and the extra arguments 'x' and 2 reach the callback.
    env.advance(0.124);
    EXPECT_EQ(bridge->evaluate("fired.length"), Value(1));
    env.advance(0.001);
    EXPECT_EQ(bridge->evaluate("fired[1]"), Value(Value::Array { 0.25, "x", 2 }));
    env.advance(10);
    EXPECT_EQ(bridge->evaluate("fired.length"), Value(2)) << "a timeout fires once";
}

TEST_F(BridgeTest, ClearedTimersNeverFire)
{
    bridge->evaluate("var log = [];"
                     "var t = setTimeout(() => log.push('timeout'), 100); clearTimeout(t);"
                     "var i = setInterval(() => { log.push(now()); if (log.length == 3) clearInterval(i) }, 125);"
                     "var late = setTimeout(() => log.push('late'), 500);"
                     "setTimeout(() => clearTimeout(late), 499);"
                     "clearTimeout(undefined); clearTimeout('nonsense'); clearInterval(12345);");
    // The interval ticks at 0.125, 0.25 and 0.375 s and clears itself on the third tick; the 499
    // ms timer runs before the 500 ms one and cancels it. Clearing undefined, a string or an
    // unknown id must leave the timers that were set untouched.
    env.advance(2);
    EXPECT_EQ(bridge->evaluate("log"), Value(Value::Array { 0.125, 0.25, 0.375 }));
}

TEST_F(BridgeTest, DeeplyNestedZeroDelayTimersAreClampedSoTheQueueGoesIdle)
{
    // times[0] is the synchronous first call, and times[1] to times[5] come from the first five
    // nested timeouts, all at time 0.
    bridge->evaluate("var times = []; (function again() { times.push(now()); if (times.length < 8) setTimeout(again, 0) })()");
    // runUntilIdle does not move the clock, so it returns once only the clamped timers remain.
    env.runUntilIdle();
    EXPECT_EQ(bridge->evaluate("times.length"), Value(6)) << "the first five nested timeouts run without delay";
    env.advance(0.008);
    // times[5] is the last unclamped call, at 0; from then on each nested timeout waits 4 ms,
    // giving 0.004 and 0.008.
    EXPECT_EQ(bridge->evaluate("times.slice(5)"), Value(Value::Array { 0, 0.004, 0.008 }));
}

TEST_F(BridgeTest, DelaysBecomeSigned32BitMillisecondsAsInBrowsers)
{
    struct Case {
        const char* delay;
        // Seconds after which the timeout fires; none within the window when negative.
        double firesAfter;
    };
    // Each delay goes through ToNumber, is truncated, wrapped modulo 2^32 into a signed 32-bit
    // value, and a negative result becomes 0. For example, 2 ** 32 + 5 becomes 5, 2 ** 32 - 1
    // becomes -1 and then 0, 2 ** 31 becomes -2^31 and then 0, NaN and both infinities become 0,
    // and 1.9 becomes 1. 2 ** 31 - 1 stays the largest positive delay, far beyond the 10 ms
    // window.
    const Case cases[] = {
        { "1.9", 0.001 },
        { "'7'", 0.007 },
        { "{ valueOf: () => 3 }", 0.003 },
        { "null", 0 },
        { "-5", 0 },
        { "NaN", 0 },
        { "Infinity", 0 },
        { "-Infinity", 0 },
        { "2 ** 32", 0 },
        { "2 ** 32 + 5", 0.005 },
        { "-(2 ** 32) + 6", 0.006 },
        { "2 ** 32 - 1", 0 },
        { "2 ** 31", 0 },
        { "2 ** 53", 0 },
        { "1e300", 0 },
        { "2 ** 31 - 1", -1 },
    };
    std::string script = "var fired = [];";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "setTimeout(() => fired[" + std::to_string(i) + "] = now(), " + cases[i].delay + ");";
    bridge->evaluate(script);
    env.advance(0.01);
    const auto fired = bridge->evaluate("fired");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].delay);
        // The last timeout never fires, so `fired` is shorter than the case list, and its missing
        // slot reads as an empty Value.
        const auto& time = i < fired.asArray().size() ? fired.asArray()[i] : Value();
        if (cases[i].firesAfter < 0)
            EXPECT_FALSE(time.isNumber());
        else
            EXPECT_EQ(time, Value(cases[i].firesAfter));
    }

    // The clock is already at 0.01 s; 2 ** 32 + 5 wraps to 5 ms, so the ticks land at 0.015 and
    // 0.02 s, and the second tick clears the interval.
    bridge->evaluate("var ticks = []; var interval = setInterval(() => { ticks.push(now()); if (ticks.length == 2) clearInterval(interval) }, 2 ** 32 + 5)");
    env.advance(0.02);
    EXPECT_EQ(bridge->evaluate("ticks"), Value(Value::Array { 0.015, 0.02 }));
}

TEST_F(BridgeTest, ADelayThatIsNoNumberThrowsAndSetsNoTimer)
{
    bridge->evaluate("var fired = []; var attempt = (f) => { try { f(); return 'no error' } catch (e) { return String(e) } }");
    // A BigInt and its object wrapper fail ToNumber with the same TypeError, a throwing valueOf
    // passes its own error through, and a Symbol gives a TypeError; none of these calls may leave
    // a timer behind.
    const auto errors = bridge->evaluate("[10n, Object(10n), { valueOf() { throw new Error('valueOf') } }, Symbol('s')]"
                                         ".map((delay) => attempt(() => setTimeout(() => fired.push(delay), delay)))");
    ASSERT_EQ(errors.asArray().size(), 4u);
    EXPECT_EQ(errors.asArray()[0].asString().rfind("TypeError: ", 0), 0u) << errors.toJSON();
    EXPECT_NE(errors.asArray()[0].asString().find("BigInt"), std::string::npos) << errors.toJSON();
    EXPECT_EQ(errors.asArray()[1], errors.asArray()[0]);
    EXPECT_EQ(errors.asArray()[2], Value("Error: valueOf"));
    EXPECT_EQ(errors.asArray()[3].asString().rfind("TypeError: ", 0), 0u) << errors.toJSON();
    env.advance(1);
    EXPECT_EQ(bridge->evaluate("fired.length"), Value(0));
}

TEST_F(BridgeTest, TimerErrorsAreReportedAndBadCallbacksThrow)
{
    // An error thrown in a timer callback is printed with an "Uncaught" prefix instead of
    // propagating, and a string callback is refused instead of being run as code.
    testing::internal::CaptureStderr();
    bridge->evaluate("setTimeout(() => { throw new Error('in a timer') }, 10)");
    env.advance(0.01);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Uncaught Error: in a timer", 0), 0u);
    EXPECT_EQ(bridge->evaluate("try { setTimeout('code', 10) } catch (e) { String(e) }"),
        Value("TypeError: the callback of setTimeout must be a function, not string"));
}

TEST_F(BridgeTest, BundleLoadsFromAFileAndRunsTheRegisteredApp)
{
    const auto url = writeBundle("app.js",
        "host.registerApp('Vorn', function (props) { console.log('Vorn started with', JSON.stringify(props)) });");
    // The completion callback runs once the load finishes; the test records its thread and the
    // state it receives.
    bool completedOnMain = false;
    BundleState completed;
    bridge->loadBundle(url, [&](const BundleState& state) {
        completedOnMain = isMainThread();
        completed = state;
    });
    env.runUntilIdle();
    EXPECT_TRUE(completedOnMain);
    EXPECT_EQ(completed.status, BundleStatus::Loaded);
    EXPECT_EQ(bridge->bundleState().status, BundleStatus::Loaded);

    testing::internal::CaptureStdout();
    // The expected JSON lists name before rootTag and keeps ü as UTF-8 text, which is how the
    // props arrive in JavaScript.
    bridge->runApplication("Vorn", Value::Dictionary { { "rootTag", 1 }, { "name", "ü" } });
    env.runUntilIdle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Vorn started with {\"name\":\"ü\",\"rootTag\":1}\n");
}

TEST_F(BridgeTest, BundleFailuresAreReportedOnStandardErrorAndInTheState)
{
    struct Case {
        const char* name;
        std::string url;
        std::string error;
    };
    const auto throws = writeBundle("throws.js", "\n\nundefinedFunction()");
    const Case cases[] = {
        { "missing file", "file:///nonexistent/vorn-bundle.js", "No such file or directory" },
        { "syntax error", writeBundle("broken.js", "var ok = 1;\nfunction (\n"), "SyntaxError" },
        { "exception", throws, "ReferenceError: Can't find variable: undefinedFunction (" + throws + ":3)" },
        { "unsupported scheme", "ftp://example.invalid/bundle.js", "unsupported URL scheme \"ftp\"" },
        { "plain http from elsewhere", "http://bundles.example.invalid/app.js", "refusing plain http from \"bundles.example.invalid\"" },
    };
    // All cases reuse one bridge; each load must end Failed both in the callback and in
    // bundleState, and standard error must carry exactly one line giving the URL and the stored
    // error.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BundleState completed;
        testing::internal::CaptureStderr();
        bridge->loadBundle(testCase.url, [&](const BundleState& state) { completed = state; });
        env.runUntilIdle();
        const auto output = testing::internal::GetCapturedStderr();
        const auto state = bridge->bundleState();
        EXPECT_EQ(state.status, BundleStatus::Failed);
        EXPECT_EQ(completed.status, BundleStatus::Failed);
        EXPECT_NE(state.error.find(testCase.error), std::string::npos) << state.error;
        EXPECT_EQ(output, "Could not load the bundle from " + testCase.url + ": " + state.error + "\n");
    }
}

TEST_F(BridgeTest, BundleLoadsOverHTTP)
{
    // Unlike the remote host in the previous test, this loopback server's plain-http URL is
    // accepted.
    LoopbackHTTPServer server([](httplib::Server& routes) {
        routes.Get("/index.bundle", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("host.registerApp('Web', () => console.log('from the web'));", "application/javascript");
        });
    });
    bridge->loadBundle(server.url("/index.bundle"));
    env.runUntilIdle();
    EXPECT_EQ(bridge->bundleState().status, BundleStatus::Loaded) << bridge->bundleState().error;
    testing::internal::CaptureStdout();
    bridge->runApplication("Web", {});
    env.runUntilIdle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "from the web\n");

    testing::internal::CaptureStderr();
    bridge->loadBundle(server.url("/missing.bundle"));
    env.runUntilIdle();
    // The failure message is captured only to keep it out of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bridge->bundleState().status, BundleStatus::Failed);
    EXPECT_EQ(bridge->bundleState().error, "HTTP status 404");
}

TEST_F(BridgeTest, RunApplicationReportsUnknownKeysAndAppErrors)
{
    bridge->evaluate("host.registerApp('Broken', () => { throw new Error('render failed') })");
    testing::internal::CaptureStderr();
    bridge->runApplication("Missing", {});
    bridge->runApplication("Broken", {});
    env.runUntilIdle();
    const auto output = testing::internal::GetCapturedStderr();
    // Both reports appear in call order: the unknown key first, then the app's uncaught error.
    EXPECT_EQ(output.rfind("No app is registered under the key \"Missing\"\nUncaught Error: render failed", 0), 0u) << output;

    // registerApp checks its argument types and throws TypeErrors that name the type it received.
    EXPECT_EQ(bridge->evaluate("try { host.registerApp(1, () => {}) } catch (e) { String(e) }"),
        Value("TypeError: the app key of host.registerApp must be a string, not number"));
    EXPECT_EQ(bridge->evaluate("try { host.registerApp('Vorn', {}) } catch (e) { String(e) }"),
        Value("TypeError: the app of host.registerApp must be a function, not object"));
}

TEST_F(BridgeTest, LinkEventsReachListenersOnlyWhileOneIsRegistered)
{
    // With no listener registered, both delivery paths report the link as undelivered.
    EXPECT_FALSE(bridge->dispatchLinkEvent("brindlow://early"));
    EXPECT_FALSE(LinkingManager::openURL("brindlow://early"));

    bridge->evaluate("var links = []; var first = host.addLinkListener(url => links.push('first ' + url));"
                     "var second = host.addLinkListener(url => links.push('second ' + url));");
    // openURL goes through the current bridge; both listeners receive the URL unchanged, escapes
    // included, in registration order.
    EXPECT_TRUE(LinkingManager::openURL("brindlow://post/1?x=%20"));
    env.runUntilIdle();
    EXPECT_EQ(bridge->evaluate("links"), Value(Value::Array { "first brindlow://post/1?x=%20", "second brindlow://post/1?x=%20" }));

    // Calling remove() a second time on the same subscription is harmless.
    bridge->evaluate("first.remove(); first.remove(); links = []");
    EXPECT_TRUE(bridge->dispatchLinkEvent("brindlow://two"));
    env.runUntilIdle();
    EXPECT_EQ(bridge->evaluate("links"), Value(Value::Array { "second brindlow://two" }));

    bridge->evaluate("second.remove()");
    // Once the last listener is removed, delivery reports false again.
    EXPECT_FALSE(bridge->dispatchLinkEvent("brindlow://three"));
    EXPECT_EQ(bridge->evaluate("try { host.addLinkListener('no') } catch (e) { e instanceof TypeError }"), Value(true));

    bridge->evaluate("host.addLinkListener(url => links.push(url))");
    // A listener is registered just before invalidation, so the false results come from the
    // torn-down bridge and not from an empty listener list.
    bridge->invalidate();
    env.runUntilIdle();
    EXPECT_FALSE(LinkingManager::openURL("brindlow://after")) << "no bridge";
    EXPECT_FALSE(bridge->dispatchLinkEvent("brindlow://after")) << "no runtime";
}

TEST_F(BridgeTest, ExitRequestsReachTheHandlerOnTheMainQueue)
{
    std::vector<int> codes;
    bool onMainThread = false;
    bridge->setExitHandler([&](int code) {
        codes.push_back(code);
        onMainThread = isMainThread();
    });
    // The exit is requested from a 1 s timer so the handler's timing and thread can be checked:
    // nothing at 0.5 s, then code 3 at 1 s.
    bridge->evaluate("setTimeout(() => host.exit(3), 1000)");
    env.advance(0.5);
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(bridge->exitRequest());
    env.advance(0.5);
    EXPECT_EQ(codes, std::vector<int> { 3 });
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(bridge->exitRequest(), 3);

    // Non-numeric and non-integer codes throw instead of requesting an exit; runUntilIdle then
    // confirms the handler was not called again.
    EXPECT_EQ(bridge->evaluate("try { host.exit('now') } catch (e) { String(e) }"), Value("TypeError: the code of host.exit must be a number, not string"));
    EXPECT_EQ(bridge->evaluate("try { host.exit(1.5) } catch (e) { e instanceof TypeError }"), Value(true));
    env.runUntilIdle();
    EXPECT_EQ(codes.size(), 1u);
}

TEST_F(BridgeTest, WithoutAHandlerAnExitRequestStopsTheMainRunLoop)
{
    // With no exit handler set, the request stops the main run loop, and an exit with no argument
    // records code 0.
    bridge->evaluate("host.exit()");
    RunLoop::main().run(); // returns once the request has stopped it
    EXPECT_EQ(bridge->exitRequest(), 0);
}

TEST_F(BridgeTest, FontSizeMultiplierFollowsTheSettings)
{
    EXPECT_EQ(bridge->accessibilityFontSizeMultiplier(), 1.0);
    // accessibilityFontSizeMultiplier reads the settings on each call, so a change made after
    // setup shows immediately.
    Settings::shared().textSizeMultiplier = 1.35;
    EXPECT_EQ(bridge->accessibilityFontSizeMultiplier(), 1.35);
}

} // namespace
