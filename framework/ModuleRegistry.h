#pragma once

#include "framework/NativeModule.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class UIManager;
class ViewManager;

// Registration: every module and view-manager class registers itself at
// program load from a static initialiser in its .cpp, passing only the class:
//
//     VORN_EXPORT_MODULE(DynamicAppIcon);
//     VORN_EXPORT_VIEW_MANAGER(TrackableViewManager);
//
// Libraries are object libraries, so these initialisers are always linked in.
using ModuleFactory = std::function<std::shared_ptr<NativeModule>()>;

struct ModuleClass {
    std::string className;
    ModuleFactory factory;
};

void registerModuleClass(const std::string& className, ModuleFactory factory);
// In registration order.
const std::vector<ModuleClass>& registeredModuleClasses();

template <typename Module>
bool exportModuleClass(const char* className)
{
    static_assert(std::is_base_of_v<NativeModule, Module>, "a module derives from NativeModule");
    registerModuleClass(className, [] { return std::make_shared<Module>(); });
    return true;
}

template <typename Manager>
bool exportViewManagerClass(const char* className)
{
    static_assert(std::is_base_of_v<ViewManager, Manager>, "a view manager derives from ViewManager");
    return exportModuleClass<Manager>(className);
}

#define VORN_EXPORT_MODULE(ClassName) \
    [[maybe_unused]] static const bool vornModuleExported_##ClassName = exportModuleClass<ClassName>(#ClassName)

#define VORN_EXPORT_VIEW_MANAGER(ClassName) \
    [[maybe_unused]] static const bool vornModuleExported_##ClassName = exportViewManagerClass<ClassName>(#ClassName)

// One instance of each registered class, made when a bridge is set up and kept
// for the bridge's life; looked up by JavaScript name from any thread once
// built. It is built on the main thread, so modules that require main-queue
// setup are made there, synchronously, as the bridge sets up. Each module gets
// its call queue here: the queue it names, or a serial queue of its own. Each
// view manager is handed the bridge's UI manager and UI-manager queue first,
// so that it never reaches back through the bridge for them.
class ModuleRegistry {
public:
    static std::shared_ptr<ModuleRegistry> create(const std::shared_ptr<Bridge>& bridge, const std::shared_ptr<UIManager>& uiManager,
        const std::shared_ptr<DispatchQueue>& uiManagerQueue);
    ModuleRegistry(const std::shared_ptr<Bridge>& bridge, const std::shared_ptr<UIManager>& uiManager,
        const std::shared_ptr<DispatchQueue>& uiManagerQueue);

    std::shared_ptr<NativeModule> moduleForName(const std::string& jsName) const;
    std::shared_ptr<ViewManager> viewManagerForComponentName(const std::string& componentName) const;
    // In registration order.
    const std::vector<std::shared_ptr<NativeModule>>& modules() const { return m_modules; }

    // Calls invalidate() on every module, once.
    void invalidate();

private:
    std::vector<std::shared_ptr<NativeModule>> m_modules;
    std::map<std::string, std::shared_ptr<NativeModule>> m_byName;
    std::map<std::string, std::shared_ptr<ViewManager>> m_byComponentName;
    bool m_invalidated = false;
};
