#pragma once

#include <functional>
#include <memory>
#include <vector>

class NSUserActivity;

// The link attribution package: handed universal links. It uses only web
// browsing activities; the answer says whether it did.
class LinkAttribution {
public:
    using RestorationHandler = std::function<void(const std::vector<std::shared_ptr<void>>&)>;

    static LinkAttribution& shared();
    bool continueUserActivity(const std::shared_ptr<NSUserActivity>& activity, const RestorationHandler& restorationHandler);
};
