#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class NSURL;
class UIApplication;

// Hands incoming URLs to the JavaScript side as link events through the
// current bridge.
class LinkingManager {
public:
    // True when a link listener was there to receive it; false with no
    // bridge, no runtime or no listener.
    static bool openURL(const std::string& url);
    static bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options);
};
