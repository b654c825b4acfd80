/*
 * Routes opened URLs to two social-login packages, each claiming a URL only when its scheme equals
 * the one the settings give that package. Both go through claims, which logs a claimed or
 * passed-on line for every call, including one with a null URL.
 */
#include "packages/SocialLogin.h"

#include "platform/foundation/Environment.h"
#include "packages/PackageLog.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"

namespace {

bool claims(const std::string& package, const std::string& scheme, const std::shared_ptr<NSURL>& url)
{
    // An empty scheme setting claims nothing. Otherwise the URL's scheme must equal the setting
    // exactly as a string.
    const bool claimed = url && !scheme.empty() && url->scheme() == scheme;
    PackageLog::shared().record(package, (claimed ? "claimed " : "passed on ") + (url ? url->absoluteString() : std::string("no URL")));
    return claimed;
}

} // namespace

SocialLoginDelegate& SocialLoginDelegate::shared()
{
    return Environment::current().shared<SocialLoginDelegate>();
}

bool SocialLoginDelegate::openURL(UIApplication&, const std::shared_ptr<NSURL>& url, const Value&)
{
    return claims("social-login", Settings::shared().socialLoginScheme, url);
}

SocialSignIn& SocialSignIn::sharedInstance()
{
    return Environment::current().shared<SocialSignIn>();
}

bool SocialSignIn::handleURL(const std::shared_ptr<NSURL>& url)
{
    return claims("social-sign-in", Settings::shared().secondSocialLoginScheme, url);
}
