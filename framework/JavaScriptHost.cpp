/*
 * Owns the JavaScript runtime of one bridge and the global `host` object that bundles talk to.
 * start makes the runtime and installs `host`. Bundle code then calls host.registerApp to store
 * app functions by key and host.addLinkListener to store listeners by id, and native code later
 * reaches them through runApplication and dispatchLinkEvent. Stored functions are
 * ProtectedJSValues, so stop and the destructor drop them before the runtime. The host functions
 * hold this object only weakly, so once it is gone they return undefined and do nothing.
 */
#include "framework/JavaScriptHost.h"

#include "framework/JavaScriptModules.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/JavaScriptViews.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kHostObjectName = "host";

} // namespace

std::shared_ptr<JavaScriptHost> JavaScriptHost::create(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested)
{
    return std::make_shared<JavaScriptHost>(std::move(queue), std::move(exitRequested));
}

JavaScriptHost::JavaScriptHost(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested)
    : m_queue(std::move(queue))
    , m_exitRequested(std::move(exitRequested))
{
}

JavaScriptHost::~JavaScriptHost()
{
    // A host that was never started, or was already stopped, may be released on any thread; one
    // still holding its runtime has to be released on the JavaScript thread, and anything else is
    // fatal.
    if (m_runtime && !m_queue->isCurrent())
        fatal("JavaScriptHost must be stopped on the JavaScript thread before it is released");
    // Protected values go before the runtime that protects them.
    m_apps.clear();
    m_linkListeners.clear();
    m_views.reset();
}

void JavaScriptHost::checkThread(const char* where) const
{
    if (!m_queue->isCurrent())
        fatal(std::string(where) + " must be called on the JavaScript thread");
}

void JavaScriptHost::start(std::shared_ptr<ModuleRegistry> registry, std::shared_ptr<UIManager> uiManager)
{
    checkThread("JavaScriptHost::start");
    // m_stopped makes stop final, so a later start builds no new runtime; a second start while the
    // runtime exists is ignored as well.
    if (m_stopped || m_runtime)
        return;
    m_runtime = JavaScriptRuntime::create(m_queue);
    // The runtime must exist first, because installHostObject builds everything through it.
    installHostObject(registry, uiManager);
}

void JavaScriptHost::stop()
{
    checkThread("JavaScriptHost::stop");
    // Set so that any start after this one does nothing.
    m_stopped = true;
    m_apps.clear();
    m_linkListeners.clear();
    // linkListenerCount reads this atomic, not the map, so it is zeroed together with the map.
    m_linkListenerCount = 0;
    m_views.reset();
    m_runtime.reset();
}

JavaScriptRuntime* JavaScriptHost::runtime() const
{
    checkThread("JavaScriptHost::runtime");
    return m_runtime.get();
}

void JavaScriptHost::installHostObject(const std::shared_ptr<ModuleRegistry>& registry, const std::shared_ptr<UIManager>& uiManager)
{
    auto& runtime = *m_runtime;
    // These functions live in the runtime that this host owns; holding the host weakly keeps them
    // from keeping it alive, and each returns undefined once it has gone.
    std::weak_ptr<JavaScriptHost> weakThis = weak_from_this();
    auto host = runtime.createObject();

    runtime.setProperty(host, "registerApp", runtime.createFunction("registerApp", 2, [weakThis](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
        auto self = weakThis.lock();
        if (!self)
            return {};
        // A failed read leaves a pending TypeError naming the argument, and returning lets that
        // exception reach the bundle.
        auto appKey = runtime.readString(argumentAt(arguments, 0), "the app key of host.registerApp");
        if (!appKey)
            return {};
        auto app = runtime.readFunction(argumentAt(arguments, 1), "the app of host.registerApp");
        if (!app)
            return {};
        // A second registration under the same key replaces the first.
        self->m_apps.insert_or_assign(*appKey, runtime.protect(*app));
        return {};
    }));

    runtime.setProperty(host, "addLinkListener", runtime.createFunction("addLinkListener", 1, [weakThis](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
        auto self = weakThis.lock();
        if (!self)
            return {};
        auto listener = runtime.readFunction(argumentAt(arguments, 0), "the listener of host.addLinkListener");
        if (!listener)
            return {};
        // Ids start at 1 and only grow, so a removed id is never handed out again, and the same
        // function added twice gets two entries.
        const int id = self->m_nextListenerId++;
        self->m_linkListeners.emplace(id, runtime.protect(*listener));
        // Mirrored into the atomic so that linkListenerCount can be read off the JavaScript
        // thread.
        self->m_linkListenerCount = self->m_linkListeners.size();

        auto subscription = runtime.createObject();
        runtime.setProperty(subscription, "remove", runtime.createFunction("remove", 0, [weakThis, id](JavaScriptRuntime&, const JSValue&, std::span<const JSValue>) -> JSValue {
            auto self = weakThis.lock();
            if (!self)
                return {};
            // Erasing an id that is already gone does nothing, so calling remove twice, or after
            // stop, is harmless.
            self->m_linkListeners.erase(id);
            self->m_linkListenerCount = self->m_linkListeners.size();
            return {};
        }));
        return subscription;
    }));

    runtime.setProperty(host, "exit", runtime.createFunction("exit", 1, [weakThis](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
        auto self = weakThis.lock();
        if (!self)
            return {};
        int code = 0;
        // An omitted or undefined code means 0.
        if (const auto value = argumentAt(arguments, 0); !value.isUndefined()) {
            auto number = runtime.readNumber(value, "the code of host.exit");
            if (!number)
                return {};
            // For example, 3 gives code 3, while 3.5, -1, 256, NaN or Infinity throw this
            // TypeError and exitRequested is not called.
            if (!std::isfinite(*number) || *number != std::trunc(*number) || *number < 0 || *number > 255)
                return runtime.throwTypeError("the code of host.exit must be a whole number from 0 to 255");
            code = static_cast<int>(*number);
        }
        if (self->m_exitRequested)
            self->m_exitRequested(code);
        return {};
    }));

    if (registry)
        runtime.setProperty(host, "modules", JavaScriptModules::create(runtime, *registry));
    // Views need both the module registry and the UI manager; m_views is kept so that deliverEvent
    // can reach it.
    if (registry && uiManager) {
        m_views = JavaScriptViews::create(registry, uiManager);
        runtime.setProperty(host, "views", m_views->install(runtime));
    }

    // Bundles reach every function installed above through this one global.
    runtime.setGlobalProperty(kHostObjectName, host);
}

std::optional<std::string> JavaScriptHost::evaluateBundle(const std::string& source, const std::string& sourceURL)
{
    checkThread("JavaScriptHost::evaluateBundle");
    if (!m_runtime)
        return "the JavaScript runtime has been torn down";
    auto result = m_runtime->evaluateScript(source, sourceURL);
    // A thrown exception comes back as text rather than being reported here, so the caller decides
    // what to do with it.
    if (!result.ok())
        return result.exception->description();
    return std::nullopt;
}

void JavaScriptHost::runApplication(const std::string& appKey, const Value& initialProps, std::optional<int> rootTag)
{
    checkThread("JavaScriptHost::runApplication");
    if (!m_runtime)
        return;
    auto found = m_apps.find(appKey);
    if (found == m_apps.end()) {
        // An unknown key is logged and nothing is called.
        Console::writeErrorLine("No app is registered under the key \"" + appKey + "\"");
        return;
    }
    // A copy: the app may register another one under the same key while it runs.
    const auto app = found->second;
    auto props = m_runtime->fromValue(initialProps);
    // With a root tag the app is called with (props, rootTag), and without one with props alone;
    // an exception thrown by the app is logged as uncaught.
    auto result = rootTag ? m_runtime->call(app.get(), { props, m_runtime->number(*rootTag) }) : m_runtime->call(app.get(), { props });
    if (!result.ok())
        m_runtime->reportException(*result.exception);
}

void JavaScriptHost::deliverEvent(int reactTag, const std::string& eventName, const Value::Dictionary& payload)
{
    checkThread("JavaScriptHost::deliverEvent");
    // Local references: the handler runs bundle code, which may reach anything.
    auto runtime = m_runtime;
    auto views = m_views;
    if (runtime && views)
        views->deliverEvent(*runtime, reactTag, eventName, payload);
}

void JavaScriptHost::dispatchLinkEvent(const std::string& url)
{
    checkThread("JavaScriptHost::dispatchLinkEvent");
    if (!m_runtime)
        return;
    // Listeners may add or remove listeners while the event goes round.
    std::vector<ProtectedJSValue> listeners;
    for (const auto& [id, listener] : m_linkListeners)
        listeners.push_back(listener);
    // Each listener gets the url string, and one that throws is reported while the rest still run.
    // A listener removed during the round is still called in it, because the copy holds it; one
    // added during the round waits for the next event.
    for (const auto& listener : listeners) {
        auto result = m_runtime->call(listener.get(), { m_runtime->string(url) });
        if (!result.ok())
            m_runtime->reportException(*result.exception);
    }
}
