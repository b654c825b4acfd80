/*
 * Configures the app at launch and routes what the system hands it. Launch sets the module name
 * and empty initial props and starts launch attribution. Then the base class's launch handling
 * runs, and background fetch is told last. The script bundle's URL comes from the update client.
 * Incoming URLs go to social login, then social sign-in, then linking, and the first one to claim
 * a URL ends the chain. Universal-link activities go to link attribution, and a quick action's
 * type is mapped to an address that the application opens.
 */
#include "Vorn/AppDelegate.h"

#include "framework/LinkingManager.h"
#include "framework/RootView.h"
#include "packages/BackgroundFetch.h"
#include "packages/BootSplash.h"
#include "packages/LaunchAttribution.h"
#include "packages/LinkAttribution.h"
#include "packages/SocialLogin.h"
#include "packages/UpdateClient.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Registers this delegate under the name "AppDelegate" during static initialisation, before main
// runs.
const bool s_registered = [] {
    registerApplicationDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
    return true;
}();

const char* const kStoreReviewHost = "https://apps.apple.com";

} // namespace

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions)
{
    setModuleName(kAppKey);
    setInitialProps(Value::Dictionary {});
    LaunchAttribution::start(Settings::shared().attributionToken, kAttributionAppName, launchOptions);
    AppDelegateBase::didFinishLaunchingWithOptions(application, launchOptions);
    BackgroundFetch::sharedInstance().didFinishLaunching();
    return true;
}

std::shared_ptr<NSURL> AppDelegate::bundleURL()
{
    return UpdateClient::bundleURL();
}

void AppDelegate::customizeRootView(const std::shared_ptr<RootView>& rootView)
{
    BootSplash::initWithStoryboard(kBootSplashStoryboard, rootView);
}

bool AppDelegate::openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options)
{
    if (SocialLoginDelegate::shared().openURL(application, url, options))
        return true;
    if (SocialSignIn::sharedInstance().handleURL(url))
        return true;
    return LinkingManager::openURL(application, url, options);
}

bool AppDelegate::continueUserActivity(UIApplication&, const std::shared_ptr<NSUserActivity>& activity,
    std::function<void(const std::vector<std::shared_ptr<void>>&)> restorationHandler)
{
    LinkAttribution::shared().continueUserActivity(activity, restorationHandler);
    // Returns true whatever link attribution makes of the activity.
    return true;
}

std::string AppDelegate::quickActionAddress(const std::string& type)
{
    const auto& settings = Settings::shared();
    // Types are matched exactly and case-sensitively. "RateApp" appends "/app/id", the store id
    // and a write-review query to the store host.
    if (type == "ContactSupport")
        return settings.productWebSite;
    if (type == "RateApp")
        return std::string(kStoreReviewHost) + "/app/id" + settings.appStoreId + "?action=write-review";
    if (type == "GiveFeedback") {
        // If percent-encoding fails, the subject is left empty but the mail link is still
        // returned.
        auto subject = stringByAddingPercentEncoding(kFeedbackSubject, URLCharacterSet::Query).value_or("");
        return "mailto:" + settings.supportEmail + "?subject=" + subject;
    }
    return {};
}

void AppDelegate::performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& item,
    std::function<void(bool)> completion)
{
    const auto address = quickActionAddress(item.type);
    // An unknown type yields an empty address and opens nothing. A string NSURL cannot parse, or
    // one the application reports it cannot open, is skipped as well.
    if (!address.empty()) {
        auto url = NSURL::URLWithString(address);
        if (url && application.canOpenURL(*url))
            application.openURL(url, Value::Dictionary {}, nullptr);
    }
    // The completion always reports true, whether or not anything was opened.
    if (completion)
        completion(true);
}
