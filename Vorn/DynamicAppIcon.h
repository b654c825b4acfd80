#pragma once

#include "framework/NativeModule.h"
#include "framework/PromiseResolver.h"

#include <optional>
#include <string>

// Reads and switches the app's alternate home-screen icon. The module keeps no
// state: the system remembers the choice. Called on a queue of the
// framework's choosing; all work moves to the main queue.
class DynamicAppIcon : public NativeModule {
public:
    DynamicAppIcon();

    // Switches through the application's private setter, without the system's alert.
    virtual void switchIconDirectly(const std::optional<std::string>& name);
    virtual void setAppIcon(std::optional<std::string> name, bool safe, PromiseResolver resolver);
    virtual void getAppIcon(PromiseResolver resolver);
};
