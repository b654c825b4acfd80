/*
 * Forwards an incoming URL as a string to the current bridge's link event, returning whether the
 * bridge delivered it.
 */
#include "framework/LinkingManager.h"

#include "framework/Bridge.h"
#include "platform/foundation/URL.h"

bool LinkingManager::openURL(const std::string& url)
{
    auto bridge = Bridge::current();
    if (!bridge)
        return false;
    return bridge->dispatchLinkEvent(url);
}

// A null URL returns false without reaching the bridge.
bool LinkingManager::openURL(UIApplication&, const std::shared_ptr<NSURL>& url, const Value&)
{
    if (!url)
        return false;
    return openURL(url->absoluteString());
}
