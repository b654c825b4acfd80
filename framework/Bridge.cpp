/*
 * Implements the bridge around one JavaScriptHost that runs on a serial JavaScript queue. create()
 * makes the host and the event dispatcher. setUp() builds the module registry and UI manager and
 * posts the host's start. invalidate() (or the destructor) posts its stop, so runtime work queued
 * in between runs after start and before stop. Queued work binds the host weakly and is skipped
 * once the host is gone. Registry, UI manager and setup flags sit under m_mutex, and bundle
 * progress under BundleLoad's own mutex. Calls must go create, then setUp once, then invalidate,
 * with the last two on the main thread.
 */
#include "framework/Bridge.h"

#include "framework/EventDispatcher.h"
#include "framework/JavaScriptHost.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/WeakBind.h"

#include <condition_variable>
#include <utility>

// Bundle progress has its own mutex because the load callback writes it on the JavaScript queue
// while bundleState() may read it on any thread. It is held through a shared_ptr, so a callback
// still queued can record its result after the bridge is gone.
struct Bridge::BundleLoad {
    mutable std::mutex mutex;
    BundleState state;

    void set(BundleState next)
    {
        std::lock_guard lock(mutex);
        state = std::move(next);
    }
    BundleState get() const
    {
        std::lock_guard lock(mutex);
        return state;
    }
};

namespace {

// The bridge set up last, until the environment goes: then it is invalidated.
struct CurrentBridge {
    // The slot is emptied before the bridge is torn down, so the check in invalidate() finds it
    // already cleared and does not clear it again.
    ~CurrentBridge()
    {
        if (auto bridge = std::exchange(current, nullptr))
            bridge->invalidate();
    }
    std::mutex mutex;
    std::shared_ptr<Bridge> current;
};

CurrentBridge& currentBridge()
{
    return Environment::current().shared<CurrentBridge>();
}

// The bundle is code we run: in the clear only from this machine (a development server).
constexpr URLSchemePolicy kBundlePolicy { URLSchemePolicy::FileURLs::Accepted, URLSchemePolicy::PlainHTTP::FromLoopbackOnly };


} // namespace

std::shared_ptr<Bridge> Bridge::create()
{
    // The token's constructor is private to Bridge, so outside code cannot construct a bridge
    // directly and gets it already owned by a shared_ptr, which setUp() needs for
    // shared_from_this().
    auto bridge = std::make_shared<Bridge>(CreateToken());
    std::weak_ptr<Bridge> weakBridge = bridge;
    // The exit callback holds the bridge weakly and hops to the main queue, since
    // handleExitRequest touches main-thread state; a request arriving after the bridge is gone is
    // dropped.
    bridge->m_host = JavaScriptHost::create(bridge->m_javaScriptQueue, [weakBridge](int code) {
        DispatchQueue::main()->async(weakBind(weakBridge, &Bridge::handleExitRequest, code));
    });
    // Events reach the host through a weak binding, so queued events do not keep the host alive
    // after teardown.
    bridge->m_eventDispatcher = EventDispatcher::create(bridge->m_javaScriptQueue, weakBind(bridge->m_host, &JavaScriptHost::deliverEvent));
    return bridge;
}

Bridge::Bridge(CreateToken)
    : m_javaScriptQueue(DispatchQueue::createSerial(kJavaScriptQueueLabel))
    , m_uiManagerQueue(DispatchQueue::createSerial(kUIManagerQueueLabel))
    , m_bundle(std::make_shared<BundleLoad>())
{
}

Bridge::~Bridge()
{
    if (!m_host)
        return;
    // Holds the host strongly: its runtime must be released on the JavaScript thread.
    m_javaScriptQueue->async([host = m_host] { host->stop(); });
}

std::shared_ptr<Bridge> Bridge::current()
{
    auto& slot = currentBridge();
    std::lock_guard lock(slot.mutex);
    return slot.current;
}

void Bridge::setCurrent(std::shared_ptr<Bridge> bridge)
{
    auto& slot = currentBridge();
    std::shared_ptr<Bridge> previous;
    {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.current, std::move(bridge));
    }
    // `previous` may be the last reference; it goes outside the lock.
}

void Bridge::setUp()
{
    assertMainThread("Bridge::setUp");
    {
        // The flags are checked and set in one locked step, so a second setUp, or one after
        // invalidate, is fatal instead of building a second registry.
        std::lock_guard lock(m_mutex);
        if (m_setUp || m_invalidated)
            fatal("Bridge::setUp may be called once, before invalidate");
        m_setUp = true;
    }
    // The bridge becomes current before its registry exists, so Bridge::current() can briefly
    // return it while moduleRegistry() is still null.
    setCurrent(shared_from_this());
    auto uiManager = UIManager::create(m_eventDispatcher);
    auto registry = ModuleRegistry::create(shared_from_this(), uiManager, m_uiManagerQueue);
    {
        std::lock_guard lock(m_mutex);
        m_registry = registry;
        m_uiManager = uiManager;
    }
    // The queued start holds neither object strongly; if they have been released by the time the
    // JavaScript thread gets there, host.start receives nulls.
    std::weak_ptr<ModuleRegistry> weakRegistry = registry;
    std::weak_ptr<UIManager> weakUIManager = uiManager;
    m_javaScriptQueue->async(weakBind(m_host, [weakRegistry, weakUIManager](JavaScriptHost& host) {
        host.start(weakRegistry.lock(), weakUIManager.lock());
    }));
}

void Bridge::invalidate()
{
    assertMainThread("Bridge::invalidate");
    auto self = shared_from_this(); // dropping the current bridge below may release the last other reference
    std::shared_ptr<ModuleRegistry> registry;
    std::shared_ptr<UIManager> uiManager;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidated)
            return;
        m_invalidated = true;
        // Copied under the lock and invalidated after it, so their invalidate calls run without
        // m_mutex held.
        registry = m_registry;
        uiManager = m_uiManager;
    }
    {
        auto& slot = currentBridge();
        std::lock_guard lock(slot.mutex);
        // Cleared only when this bridge is still current, so invalidating an older bridge leaves a
        // newer one in place.
        if (slot.current == self)
            slot.current.reset();
    }
    if (registry)
        registry->invalidate();
    if (uiManager)
        uiManager->invalidate();
    // Holds the host strongly: teardown happens even if the bridge goes first.
    m_javaScriptQueue->async([host = m_host] { host->stop(); });
}

bool Bridge::isValid() const
{
    std::lock_guard lock(m_mutex);
    return m_setUp && !m_invalidated;
}

JavaScriptRuntime* Bridge::runtime() const
{
    if (!m_javaScriptQueue->isCurrent())
        fatal("Bridge::runtime must be called on the JavaScript thread");
    return m_host->runtime();
}

double Bridge::accessibilityFontSizeMultiplier() const
{
    return Settings::shared().textSizeMultiplier;
}

std::shared_ptr<ModuleRegistry> Bridge::moduleRegistry() const
{
    std::lock_guard lock(m_mutex);
    return m_registry;
}

std::shared_ptr<UIManager> Bridge::uiManager() const
{
    std::lock_guard lock(m_mutex);
    return m_uiManager;
}

std::shared_ptr<NativeModule> Bridge::moduleForName(const std::string& jsName) const
{
    auto registry = moduleRegistry();
    return registry ? registry->moduleForName(jsName) : nullptr;
}

void Bridge::runOnJSThread(std::function<void(JavaScriptRuntime&)> block)
{
    m_javaScriptQueue->async(weakBind(m_host, [block = std::move(block)](JavaScriptHost& host) {
        if (auto* runtime = host.runtime())
            block(*runtime);
    }));
}

Value Bridge::evaluate(const std::string& script)
{
    auto run = [](JavaScriptHost& host, const std::string& script) -> Value {
        auto* runtime = host.runtime();
        if (!runtime)
            return {};
        auto result = runtime->evaluateScript(script, "evaluate");
        if (!result.ok()) {
            runtime->reportException(*result.exception);
            return {};
        }
        // A script that throws yields an empty Value after its exception is reported. An exception
        // raised while converting the result is reported as well, but the converted value is still
        // returned.
        auto value = runtime->toValue(result.value);
        if (auto exception = runtime->takePendingException())
            runtime->reportException(*exception);
        return value;
    };
    // Already on the JavaScript queue: waiting for a task posted to this same serial queue would
    // never end, so the script runs inline.
    if (m_javaScriptQueue->isCurrent())
        return run(*m_host, script);

    // The main thread keeps its queue running: the script may wait on it.
    auto result = std::make_shared<Value>();
    auto done = DispatchSignal::create();
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    // The task writes into a shared_ptr the caller keeps, and it fires the signal even when the
    // host is gone, so the wait does not hang on a missing host.
    m_javaScriptQueue->async([weakHost, script, result, run, handle = done->handle()] {
        if (auto host = weakHost.lock())
            *result = run(*host, script);
        handle->fire();
    });
    done->wait(DispatchSignal::WhileWaiting::RunMainQueue);
    return std::move(*result);
}

void Bridge::loadBundle(const std::string& url, BundleCompletion completion)
{
    m_bundle->set(BundleState { BundleStatus::Loading, url, {} });
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    auto bundle = m_bundle;
    // Every path ends here: it logs a failure, stores the state, then posts completion to the main
    // queue. So completion does not run on the caller's stack even when the URL is rejected
    // synchronously.
    auto finish = [bundle, completion](BundleState state) {
        if (state.status == BundleStatus::Failed)
            Console::writeErrorLine("Could not load the bundle from " + state.url + ": " + state.error);
        bundle->set(state);
        if (completion)
            DispatchQueue::main()->async([completion, state] { completion(state); });
    };
    auto bundleURL = NSURL::URLWithString(url);
    if (!bundleURL) {
        finish(BundleState { BundleStatus::Failed, url, "not a valid URL" });
        return;
    }
    NSURLRequest request;
    request.URL = std::move(bundleURL);
    request.policy = kBundlePolicy;
    // The response is delivered on the JavaScript queue, so evaluateBundle runs on the thread that
    // owns the runtime. If the host is gone by then, nothing is recorded, the state stays Loading
    // and completion is not called.
    auto task = NSURLSession::sharedSession()->dataTask(std::move(request), m_javaScriptQueue, [weakHost, url, finish](NSURLSessionResult result) {
        if (!result.error.empty()) {
            finish(BundleState { BundleStatus::Failed, url, result.error });
            return;
        }
        auto host = weakHost.lock();
        if (!host)
            return;
        auto error = host->evaluateBundle(result.data, url);
        finish(error ? BundleState { BundleStatus::Failed, url, *error } : BundleState { BundleStatus::Loaded, url, {} });
    });
    task->resume();
}

BundleState Bridge::bundleState() const
{
    return m_bundle->get();
}

void Bridge::runApplication(const std::string& appKey, Value initialProps)
{
    auto manager = uiManager();
    // The root tag is looked up on the calling thread; it is nullopt before setUp or when no root
    // view was made for appKey.
    const auto rootTag = manager ? manager->rootTagForAppKey(appKey) : std::nullopt;
    m_javaScriptQueue->async(weakBind(m_host, &JavaScriptHost::runApplication, appKey, std::move(initialProps), rootTag));
}

bool Bridge::dispatchLinkEvent(const std::string& url)
{
    if (m_host->linkListenerCount() == 0)
        return false;
    m_javaScriptQueue->async(weakBind(m_host, &JavaScriptHost::dispatchLinkEvent, url));
    return true;
}

void Bridge::setExitHandler(std::function<void(int)> handler)
{
    assertMainThread("Bridge::setExitHandler");
    m_exitHandler = std::move(handler);
}

std::optional<int> Bridge::exitRequest() const
{
    assertMainThread("Bridge::exitRequest");
    return m_exitRequest;
}

void Bridge::handleExitRequest(int code)
{
    // The code is stored before the handler runs, so exitRequest() reports it even if the handler
    // stops the run loop or releases the bridge.
    m_exitRequest = code;
    if (m_exitHandler) {
        // A local copy: the handler may replace itself or release the bridge.
        auto handler = m_exitHandler;
        handler(code);
        return;
    }
    RunLoop::main().stop();
}
