/*
 * Works out the bundle URL from the configured setting, or from the sample bundle's URL when the
 * setting is empty, and logs the result either way.
 */
#include "packages/UpdateClient.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"

std::shared_ptr<NSURL> UpdateClient::bundleURL()
{
    const auto& configured = Settings::shared().bundleURL;
    // Only an empty setting falls back to the sample. A non-empty setting that does not parse
    // gives null.
    auto url = NSURL::URLWithString(configured.empty() ? Settings::sampleBundleURL() : configured);
    PackageLog::shared().record("update-client", url ? "bundle at " + url->absoluteString() : "no bundle URL");
    return url;
}
