#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class DispatchQueue;
class EventDispatcher;
class JavaScriptHost;
class JavaScriptRuntime;
class ModuleRegistry;
class NativeModule;
class UIManager;

enum class BundleStatus { NotLoaded, Loading, Loaded, Failed };

struct BundleState {
    BundleStatus status = BundleStatus::NotLoaded;
    std::string url;
    // Why it failed (missing file, HTTP status, script error); empty otherwise.
    std::string error;
};

// The bridge between native code and the JavaScript bundle: the JavaScript
// thread (a serial queue on which the runtime is made, used and released),
// the UI-manager queue, the module registry, the UI manager with its event
// dispatcher, and bundle loading.
//
// Made, set up and invalidated on the main thread. setUp() builds the module
// registry and the UI manager there and starts the runtime on the JavaScript
// thread; invalidate() (and the destructor, if nobody invalidated) invalidates
// the modules and the UI manager's views and releases the runtime on the
// JavaScript thread. Asynchronous module calls still queued then are dropped.
// Everything posted to the JavaScript thread runs in posting order.
class Bridge : public std::enable_shared_from_this<Bridge> {
public:
    static constexpr const char* kJavaScriptQueueLabel = "com.vorn.JavaScript";
    static constexpr const char* kUIManagerQueueLabel = "com.vorn.UIManagerQueue";

    using BundleCompletion = std::function<void(const BundleState&)>;

    class CreateToken {
        friend class Bridge;
        explicit CreateToken() = default;
    };

    static std::shared_ptr<Bridge> create();
    explicit Bridge(CreateToken);
    ~Bridge();

    // The bridge set up last and not yet invalidated, or null. Any thread.
    static std::shared_ptr<Bridge> current();
    static void setCurrent(std::shared_ptr<Bridge> bridge);

    // Main thread. Makes this the current bridge.
    void setUp();
    // Main thread. Idempotent.
    void invalidate();
    bool isValid() const;

    const std::shared_ptr<DispatchQueue>& javaScriptQueue() const { return m_javaScriptQueue; }
    const std::shared_ptr<DispatchQueue>& uiManagerQueue() const { return m_uiManagerQueue; }
    // JavaScript thread only; null before setup has reached the JavaScript
    // thread and after teardown. The bridge owns it.
    JavaScriptRuntime* runtime() const;

    double accessibilityFontSizeMultiplier() const;

    // Null before setUp.
    std::shared_ptr<ModuleRegistry> moduleRegistry() const;
    std::shared_ptr<NativeModule> moduleForName(const std::string& jsName) const;
    // Null before setUp. Any thread; the UI manager itself is main-thread bound.
    std::shared_ptr<UIManager> uiManager() const;
    // Any thread.
    const std::shared_ptr<EventDispatcher>& eventDispatcher() const { return m_eventDispatcher; }

    // Runs `block` on the JavaScript thread with the runtime; skipped when
    // there is none (after teardown).
    void runOnJSThread(std::function<void(JavaScriptRuntime&)> block);
    // Evaluates `script` on the JavaScript thread and waits for its value
    // (undefined when it threw; the exception goes to standard error). The
    // main thread keeps running main-queue work while it waits.
    Value evaluate(const std::string& script);

    // Loads a file:// or https URL (plain http only from this machine, and
    // no redirect off https) with NSURLSession, then evaluates it on the
    // JavaScript thread. A failure is written to standard error and
    // kept in bundleState(). `completion`, if any, runs on the main queue.
    void loadBundle(const std::string& url, BundleCompletion completion = nullptr);
    BundleState bundleState() const;

    // Calls the app registered under `appKey` with the props and, when a root
    // view was made for that key, its tag, on the JavaScript thread; an
    // unknown key is reported on standard error.
    void runApplication(const std::string& appKey, Value initialProps);
    // Hands `url` to the link listeners on the JavaScript thread. False, and
    // nothing sent, when no listener is registered.
    bool dispatchLinkEvent(const std::string& url);

    // Called on the main queue when the bundle calls host.exit(code). Without
    // a handler the main run loop is stopped.
    void setExitHandler(std::function<void(int)> handler);
    // Main thread: the code of the last exit request, if one arrived.
    std::optional<int> exitRequest() const;

private:
    struct BundleLoad;

    void handleExitRequest(int code);

    std::shared_ptr<DispatchQueue> m_javaScriptQueue;
    std::shared_ptr<DispatchQueue> m_uiManagerQueue;
    std::shared_ptr<JavaScriptHost> m_host;
    std::shared_ptr<EventDispatcher> m_eventDispatcher;
    std::shared_ptr<BundleLoad> m_bundle;

    mutable std::mutex m_mutex;
    std::shared_ptr<ModuleRegistry> m_registry;
    std::shared_ptr<UIManager> m_uiManager;
    bool m_setUp = false;
    bool m_invalidated = false;

    std::function<void(int)> m_exitHandler;
    std::optional<int> m_exitRequest;
};
