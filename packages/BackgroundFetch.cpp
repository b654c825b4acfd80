#include "packages/BackgroundFetch.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"

BackgroundFetch& BackgroundFetch::sharedInstance()
{
    static auto* instance = [] {
        auto* made = new BackgroundFetch;
        TestEnvironment::addResetHook([made] { made->m_launched = false; });
        return made;
    }();
    return *instance;
}

void BackgroundFetch::didFinishLaunching()
{
    assertMainThread("BackgroundFetch::didFinishLaunching");
    m_launched = true;
    PackageLog::shared().record("background-fetch", "launch finished");
}
