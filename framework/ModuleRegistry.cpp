/*
 * Keeps a list of module classes filled by static initialisers, and builds one module per class
 * into a registry on the main thread. The constructor gives each module its class name, bridge,
 * view-manager links and call queue, and indexes it by JavaScript name and, for view managers, by
 * component name. A duplicate name or a factory that makes nothing is fatal.
 */
#include "framework/ModuleRegistry.h"

#include "framework/ViewManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

namespace {

constexpr const char* kModuleQueueLabelPrefix = "com.vorn.module.";

// The vector is never deleted, so it stays usable even while static objects are being destroyed.
std::vector<ModuleClass>& moduleClasses()
{
    // Filled by static initialisers of other translation units, so made on first use.
    static auto* classes = new std::vector<ModuleClass>;
    return *classes;
}

} // namespace

void registerModuleClass(const std::string& className, ModuleFactory factory)
{
    // An empty name or a null factory stops the program as the class registers.
    if (className.empty() || !factory)
        fatal("a module class registers with its name and a factory");
    moduleClasses().push_back(ModuleClass { className, std::move(factory) });
}

const std::vector<ModuleClass>& registeredModuleClasses()
{
    return moduleClasses();
}

std::shared_ptr<ModuleRegistry> ModuleRegistry::create(const std::shared_ptr<Bridge>& bridge, const std::shared_ptr<UIManager>& uiManager,
    const std::shared_ptr<DispatchQueue>& uiManagerQueue)
{
    return std::make_shared<ModuleRegistry>(bridge, uiManager, uiManagerQueue);
}

ModuleRegistry::ModuleRegistry(const std::shared_ptr<Bridge>& bridge, const std::shared_ptr<UIManager>& uiManager,
    const std::shared_ptr<DispatchQueue>& uiManagerQueue)
{
    assertMainThread("ModuleRegistry::create");
    for (const auto& moduleClass : registeredModuleClasses()) {
        auto module = moduleClass.factory();
        if (!module)
            fatal("the factory of module class " + moduleClass.className + " made nothing");
        // The class name is set before jsName(), which falls back to it when moduleName() is
        // empty.
        module->m_className = moduleClass.className;
        module->m_bridge = bridge;
        auto name = module->jsName();
        if (!m_byName.emplace(name, module).second)
            fatal("two module classes register the JavaScript name \"" + name + "\"");
        auto manager = std::dynamic_pointer_cast<ViewManager>(module);
        if (manager) {
            // View managers get the UI manager and its queue before methodQueue() is asked for.
            manager->m_uiManager = uiManager;
            manager->m_uiManagerQueue = uiManagerQueue;
        }
        module->m_callQueue = module->methodQueue();
        // A module named "Foo" that names no queue gets a serial queue labelled with the prefix
        // followed by "Foo".
        if (!module->m_callQueue)
            module->m_callQueue = DispatchQueue::createSerial(kModuleQueueLabelPrefix + name);
        if (manager) {
            auto componentName = manager->componentName();
            if (!m_byComponentName.emplace(componentName, manager).second)
                fatal("two view managers register the component name \"" + componentName + "\"");
        }
        m_modules.push_back(std::move(module));
    }
}

std::shared_ptr<NativeModule> ModuleRegistry::moduleForName(const std::string& jsName) const
{
    auto found = m_byName.find(jsName);
    return found == m_byName.end() ? nullptr : found->second;
}

std::shared_ptr<ViewManager> ModuleRegistry::viewManagerForComponentName(const std::string& componentName) const
{
    auto found = m_byComponentName.find(componentName);
    return found == m_byComponentName.end() ? nullptr : found->second;
}

void ModuleRegistry::invalidate()
{
    assertMainThread("ModuleRegistry::invalidate");
    // The flag makes later calls do nothing.
    if (m_invalidated)
        return;
    m_invalidated = true;
    for (const auto& module : m_modules)
        module->invalidate();
}
