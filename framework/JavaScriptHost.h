#pragma once

#include "framework/JSValue.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class DispatchQueue;
class JavaScriptRuntime;
class JavaScriptViews;
class ModuleRegistry;
class UIManager;

// The bridge's JavaScript side: the runtime and the global `host` object that
// bundles call (registerApp, addLinkListener, exit, modules, views; see
// README.md). It lives
// on the JavaScript thread: every method but linkListenerCount() runs there.
// The bridge owns it and hands its teardown (stop) to the JavaScript thread.
class JavaScriptHost : public std::enable_shared_from_this<JavaScriptHost> {
public:
    // `exitRequested` is called on the JavaScript thread with host.exit's code.
    static std::shared_ptr<JavaScriptHost> create(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested);
    JavaScriptHost(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested);
    ~JavaScriptHost();

    // Makes the runtime and installs `host`; does nothing once stopped.
    // Without a registry there is no host.modules, without both no host.views.
    void start(std::shared_ptr<ModuleRegistry> registry = nullptr, std::shared_ptr<UIManager> uiManager = nullptr);
    // Drops the registered apps and listeners and releases the runtime.
    void stop();
    // Null before start and after stop.
    JavaScriptRuntime* runtime() const;

    // The error's description, or nullopt when the script ran.
    std::optional<std::string> evaluateBundle(const std::string& source, const std::string& sourceURL);
    // Calls the app with the props and, when there is one, the tag of its root view.
    void runApplication(const std::string& appKey, const Value& initialProps, std::optional<int> rootTag = std::nullopt);
    // An event of a mounted view, for its JavaScript handler.
    void deliverEvent(int reactTag, const std::string& eventName, const Value::Dictionary& payload);
    void dispatchLinkEvent(const std::string& url);

    // Any thread.
    size_t linkListenerCount() const { return m_linkListenerCount.load(); }

private:
    void checkThread(const char* where) const;
    void installHostObject(const std::shared_ptr<ModuleRegistry>& registry, const std::shared_ptr<UIManager>& uiManager);

    std::shared_ptr<DispatchQueue> m_queue;
    std::function<void(int)> m_exitRequested;
    std::shared_ptr<JavaScriptRuntime> m_runtime;
    std::shared_ptr<JavaScriptViews> m_views;
    bool m_stopped = false;
    std::map<std::string, ProtectedJSValue> m_apps;
    std::map<int, ProtectedJSValue> m_linkListeners;
    int m_nextListenerId = 1;
    std::atomic<size_t> m_linkListenerCount { 0 };
};
