#include "framework/ViewManager.h"

namespace {

constexpr std::string_view kManagerSuffix = "Manager";

} // namespace

std::string ViewManager::componentName() const
{
    return componentNameForModuleName(jsName());
}

std::string ViewManager::componentNameForModuleName(const std::string& moduleName)
{
    if (moduleName.size() > kManagerSuffix.size() && moduleName.ends_with(kManagerSuffix))
        return moduleName.substr(0, moduleName.size() - kManagerSuffix.size());
    return moduleName;
}
