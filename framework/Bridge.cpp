#include "framework/Bridge.h"

#include "framework/EventDispatcher.h"
#include "framework/JavaScriptHost.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/URL.h"

#include <curl/curl.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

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

std::mutex s_currentMutex;
std::shared_ptr<Bridge> s_current;

const bool s_resetHookAdded = [] {
    TestEnvironment::addResetHook([] {
        if (auto bridge = Bridge::current())
            bridge->invalidate();
        Bridge::setCurrent(nullptr);
    });
    return true;
}();

struct Fetched {
    std::string source;
    std::string error;
};

Fetched readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return { {}, std::strerror(errno) };
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad())
        return { {}, "cannot read " + path };
    return { contents.str(), {} };
}

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

Fetched download(const std::string& url)
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        return { {}, curl_easy_strerror(initialised) };
    CURL* curl = curl_easy_init();
    if (!curl)
        return { {}, "cannot start a download" };
    Fetched fetched;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A redirect may not take the bundle, which is code we run, off TLS.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // No signals: the download runs on a pool thread of a threaded process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.source);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        return { {}, curl_easy_strerror(code) };
    if (status >= 400)
        return { {}, "HTTP status " + std::to_string(status) };
    return fetched;
}

bool isLoopbackHost(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

Fetched fetchBundle(const std::string& text)
{
    auto url = NSURL::URLWithString(text);
    if (!url)
        return { {}, "not a valid URL" };
    if (url->isFileURL())
        return readFile(url->path());
    const auto scheme = url->scheme();
    if (scheme == "https")
        return download(text);
    // The bundle is code we run: in the clear only from this machine (a development server).
    if (scheme == "http") {
        if (!isLoopbackHost(url->host()))
            return { {}, "refusing plain http from \"" + url->host() + "\": bundles from other hosts must use https" };
        return download(text);
    }
    return { {}, "unsupported URL scheme \"" + scheme + "\"" };
}

// Waits for a value made on another thread. On the main thread it keeps
// draining the main queue, since the other side may wait on the main queue.
template <typename T>
class Rendezvous {
public:
    void finish(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_value = std::move(value);
            m_done = true;
        }
        m_changed.notify_all();
        dispatch::wakeMainQueue();
    }

    T wait()
    {
        if (isMainThread()) {
            for (;;) {
                dispatch::drainMainQueue();
                {
                    std::lock_guard lock(m_mutex);
                    if (m_done)
                        return std::move(m_value);
                }
                dispatch::waitForMainQueue(1.0);
            }
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        return std::move(m_value);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    T m_value {};
};

} // namespace

std::shared_ptr<Bridge> Bridge::create()
{
    auto bridge = std::make_shared<Bridge>(CreateToken());
    std::weak_ptr<Bridge> weakBridge = bridge;
    bridge->m_host = JavaScriptHost::create(bridge->m_javaScriptQueue, [weakBridge](int code) {
        DispatchQueue::main()->async([weakBridge, code] {
            auto bridge = weakBridge.lock();
            if (!bridge)
                return;
            bridge->handleExitRequest(code);
        });
    });
    std::weak_ptr<JavaScriptHost> weakHost = bridge->m_host;
    bridge->m_eventDispatcher = EventDispatcher::create(bridge->m_javaScriptQueue, [weakHost](int reactTag, const std::string& eventName, const Value::Dictionary& payload) {
        auto host = weakHost.lock();
        if (!host)
            return;
        host->deliverEvent(reactTag, eventName, payload);
    });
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
    std::lock_guard lock(s_currentMutex);
    return s_current;
}

void Bridge::setCurrent(std::shared_ptr<Bridge> bridge)
{
    std::shared_ptr<Bridge> previous;
    {
        std::lock_guard lock(s_currentMutex);
        previous = std::exchange(s_current, std::move(bridge));
    }
    // `previous` may be the last reference; it goes outside the lock.
}

void Bridge::setUp()
{
    assertMainThread("Bridge::setUp");
    {
        std::lock_guard lock(m_mutex);
        if (m_setUp || m_invalidated)
            fatal("Bridge::setUp may be called once, before invalidate");
        m_setUp = true;
    }
    setCurrent(shared_from_this());
    auto uiManager = UIManager::create(m_eventDispatcher);
    auto registry = ModuleRegistry::create(shared_from_this(), uiManager, m_uiManagerQueue);
    {
        std::lock_guard lock(m_mutex);
        m_registry = registry;
        m_uiManager = uiManager;
    }
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    std::weak_ptr<ModuleRegistry> weakRegistry = registry;
    std::weak_ptr<UIManager> weakUIManager = uiManager;
    m_javaScriptQueue->async([weakHost, weakRegistry, weakUIManager] {
        auto host = weakHost.lock();
        if (!host)
            return;
        host->start(weakRegistry.lock(), weakUIManager.lock());
    });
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
        registry = m_registry;
        uiManager = m_uiManager;
    }
    {
        std::lock_guard lock(s_currentMutex);
        if (s_current == self)
            s_current.reset();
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
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    m_javaScriptQueue->async([weakHost, block = std::move(block)] {
        auto host = weakHost.lock();
        if (!host)
            return;
        if (auto* runtime = host->runtime())
            block(*runtime);
    });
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
        auto value = runtime->toValue(result.value);
        if (auto exception = runtime->takePendingException())
            runtime->reportException(*exception);
        return value;
    };
    if (m_javaScriptQueue->isCurrent())
        return run(*m_host, script);

    auto rendezvous = std::make_shared<Rendezvous<Value>>();
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    m_javaScriptQueue->async([weakHost, script, rendezvous, run] {
        auto host = weakHost.lock();
        rendezvous->finish(host ? run(*host, script) : Value());
    });
    return rendezvous->wait();
}

void Bridge::loadBundle(const std::string& url, BundleCompletion completion)
{
    m_bundle->set(BundleState { BundleStatus::Loading, url, {} });
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    auto bundle = m_bundle;
    auto queue = m_javaScriptQueue;
    auto finish = [bundle, completion](BundleState state) {
        if (state.status == BundleStatus::Failed)
            Console::writeErrorLine("Could not load the bundle from " + state.url + ": " + state.error);
        bundle->set(state);
        if (completion)
            DispatchQueue::main()->async([completion, state] { completion(state); });
    };
    DispatchQueue::global()->async([weakHost, queue, url, finish] {
        if (weakHost.expired())
            return;
        auto fetched = fetchBundle(url);
        if (!fetched.error.empty()) {
            finish(BundleState { BundleStatus::Failed, url, fetched.error });
            return;
        }
        queue->async([weakHost, url, source = std::move(fetched.source), finish] {
            auto host = weakHost.lock();
            if (!host)
                return;
            auto error = host->evaluateBundle(source, url);
            finish(error ? BundleState { BundleStatus::Failed, url, *error } : BundleState { BundleStatus::Loaded, url, {} });
        });
    });
}

BundleState Bridge::bundleState() const
{
    return m_bundle->get();
}

void Bridge::runApplication(const std::string& appKey, Value initialProps)
{
    auto manager = uiManager();
    const auto rootTag = manager ? manager->rootTagForAppKey(appKey) : std::nullopt;
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    m_javaScriptQueue->async([weakHost, appKey, initialProps = std::move(initialProps), rootTag] {
        auto host = weakHost.lock();
        if (!host)
            return;
        host->runApplication(appKey, initialProps, rootTag);
    });
}

bool Bridge::dispatchLinkEvent(const std::string& url)
{
    if (m_host->linkListenerCount() == 0)
        return false;
    std::weak_ptr<JavaScriptHost> weakHost = m_host;
    m_javaScriptQueue->async([weakHost, url] {
        auto host = weakHost.lock();
        if (!host)
            return;
        host->dispatchLinkEvent(url);
    });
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
    m_exitRequest = code;
    if (m_exitHandler) {
        // A local copy: the handler may replace itself or release the bridge.
        auto handler = m_exitHandler;
        handler(code);
        return;
    }
    RunLoop::main().stop();
}
