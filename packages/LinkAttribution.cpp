/*
 * Hands out the shared link-attribution object and decides whether a user activity is a
 * web-browsing link it uses, logging that decision.
 */
#include "packages/LinkAttribution.h"

#include "platform/foundation/Environment.h"
#include "packages/PackageLog.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/NSUserActivity.h"

LinkAttribution& LinkAttribution::shared()
{
    return Environment::current().shared<LinkAttribution>();
}

bool LinkAttribution::continueUserActivity(const std::shared_ptr<NSUserActivity>& activity, const RestorationHandler&)
{
    // The checks short-circuit, so a null activity or one without a webpage URL gives false
    // without being dereferenced. The restoration handler is never called.
    const bool browsing = activity && activity->activityType() == "NSUserActivityTypeBrowsingWeb" && activity->webpageURL();
    PackageLog::shared().record("link-attribution",
        browsing ? "continued link " + activity->webpageURL()->absoluteString() : "ignored a user activity");
    return browsing;
}
