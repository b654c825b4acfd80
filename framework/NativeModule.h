#pragma once

#include "framework/ExportedMethod.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class Bridge;
class DispatchQueue;

// A named object the JavaScript side reaches through the bridge. The bridge's
// module registry makes one instance of each registered class at setup (see
// ModuleRegistry.h for how a class registers) and keeps it until the bridge
// goes.
//
// A module declares its exported methods in its constructor, by native name
// and member function; the parameter types follow from the function:
//
//     exportMethod("setAppIcon:safe:resolver:rejecter:", &DynamicAppIcon::setAppIcon);
//     exportBlockingSynchronousMethod("install", &SimpleJsi::install);
//
// Asynchronous methods return nothing and run on callQueue(); blocking
// synchronous ones run on the JavaScript thread and return a value that
// converts to a Value. See ExportedMethod.h for the parameter types.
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

    // In declaration order; fixed once the module is made.
    const std::vector<ExportedMethod>& exportedMethods() const { return m_exportedMethods; }
    // The queue asynchronous methods run on: methodQueue(), or else a serial
    // queue the registry made for this module. Null before the registry has
    // taken the module.
    const std::shared_ptr<DispatchQueue>& callQueue() const { return m_callQueue; }

protected:
    template <class Module, class... Parameters>
    void exportMethod(std::string nativeName, void (Module::*method)(Parameters...))
    {
        addMethod<Module>(std::move(nativeName), MethodKind::Asynchronous, method);
    }

    template <class Module, class Result, class... Parameters>
    void exportBlockingSynchronousMethod(std::string nativeName, Result (Module::*method)(Parameters...))
    {
        static_assert(std::is_void_v<Result> || std::is_constructible_v<Value, Result>, "a synchronous method returns nothing or a value that converts to a Value");
        addMethod<Module>(std::move(nativeName), MethodKind::BlockingSynchronous, method);
    }

private:
    friend class ModuleRegistry;

    template <class Module, class Result, class... Parameters>
    void addMethod(std::string nativeName, MethodKind kind, Result (Module::*method)(Parameters...))
    {
        static_assert(std::is_base_of_v<NativeModule, Module>, "exported methods are members of the module");
        // Also holds in Module's own constructor, which is where modules export.
        if (!dynamic_cast<Module*>(this))
            failForeignMethod(nativeName);
        auto invoke = [method](NativeModule& module, std::vector<MethodArgument>& arguments) -> Value {
            return exported::call(static_cast<Module&>(module), method, arguments, std::index_sequence_for<Parameters...>());
        };
        addExportedMethod(ExportedMethod::make(std::move(nativeName), kind, { exported::ParameterOf<Parameters>::type... }, std::move(invoke)));
    }

    [[noreturn]] static void failForeignMethod(const std::string& nativeName);
    void addExportedMethod(ExportedMethod method);

    std::weak_ptr<Bridge> m_bridge;
    std::string m_className;
    std::vector<ExportedMethod> m_exportedMethods;
    std::shared_ptr<DispatchQueue> m_callQueue;
};
