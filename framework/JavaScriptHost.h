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

// The bridge's JavaScript side: the runtime and the global `host` object that
// bundles call (registerApp, addLinkListener, exit; see README.md). It lives
// on the JavaScript thread: every method but linkListenerCount() runs there.
// The bridge owns it and hands its teardown (stop) to the JavaScript thread.
class JavaScriptHost : public std::enable_shared_from_this<JavaScriptHost> {
public:
    // `exitRequested` is called on the JavaScript thread with host.exit's code.
    static std::shared_ptr<JavaScriptHost> create(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested);
    JavaScriptHost(std::shared_ptr<DispatchQueue> queue, std::function<void(int)> exitRequested);
    ~JavaScriptHost();

    // Makes the runtime and installs `host`; does nothing once stopped.
    void start();
    // Drops the registered apps and listeners and releases the runtime.
    void stop();
    // Null before start and after stop.
    JavaScriptRuntime* runtime() const;

    // The error's description, or nullopt when the script ran.
    std::optional<std::string> evaluateBundle(const std::string& source, const std::string& sourceURL);
    void runApplication(const std::string& appKey, const Value& initialProps);
    void dispatchLinkEvent(const std::string& url);

    // Any thread.
    size_t linkListenerCount() const { return m_linkListenerCount.load(); }

private:
    void checkThread(const char* where) const;
    void installHostObject();

    std::shared_ptr<DispatchQueue> m_queue;
    std::function<void(int)> m_exitRequested;
    std::shared_ptr<JavaScriptRuntime> m_runtime;
    bool m_stopped = false;
    std::map<std::string, ProtectedJSValue> m_apps;
    std::map<int, ProtectedJSValue> m_linkListeners;
    int m_nextListenerId = 1;
    std::atomic<size_t> m_linkListenerCount { 0 };
};
