#pragma once

#include "platform/foundation/Value.h"

#include <string>

// A home-screen quick action as the system delivers it.
struct UIApplicationShortcutItem {
    std::string type;
    std::string localizedTitle;
    Value userInfo;
};
