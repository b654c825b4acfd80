/*
 * Keeps one BackgroundFetch per Environment. On the main thread, it records that launch finished
 * and logs it.
 */
#include "packages/BackgroundFetch.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"

BackgroundFetch& BackgroundFetch::sharedInstance()
{
    return Environment::current().shared<BackgroundFetch>();
}

void BackgroundFetch::didFinishLaunching()
{
    assertMainThread("BackgroundFetch::didFinishLaunching");
    m_launched = true;
    PackageLog::shared().record("background-fetch", "launch finished");
}
