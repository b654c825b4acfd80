#pragma once

#include "framework/NativeModule.h"

#include <string>

// The registration of a native view type. Its JavaScript component name is
// its module name less a trailing "Manager" ("TrackableViewManager" gives
// "TrackableView").
class ViewManager : public NativeModule {
public:
    std::string componentName() const;

    static std::string componentNameForModuleName(const std::string& moduleName);
};
