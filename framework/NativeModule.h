#pragma once

#include <memory>
#include <string>

class Bridge;
class DispatchQueue;

// A named object the JavaScript side reaches through the bridge. The bridge's
// module registry makes one instance of each registered class at setup (see
// ModuleRegistry.h for how a class registers) and keeps it until the bridge
// goes.
class NativeModule : public std::enable_shared_from_this<NativeModule> {
public:
    virtual ~NativeModule() = default;

    // The declared JavaScript name; empty means the class name.
    virtual std::string moduleName() const { return {}; }
    // True when the module must be made on the main thread.
    virtual bool requiresMainQueueSetup() const { return false; }
    // The queue the module's methods are called on; null lets the framework choose.
    virtual std::shared_ptr<DispatchQueue> methodQueue() { return nullptr; }
    // The bridge is being torn down or reloaded.
    virtual void invalidate() { }

    std::shared_ptr<Bridge> bridge() const { return m_bridge.lock(); }
    // The name the class registered under.
    const std::string& className() const { return m_className; }
    // The name JavaScript knows the module by: the declared name or the class name.
    std::string jsName() const;

private:
    friend class ModuleRegistry;

    std::weak_ptr<Bridge> m_bridge;
    std::string m_className;
};
