#pragma once

#include "framework/AppDelegateBase.h"

// The app's delegate: configures the framework's base for the "Vorn" bundle,
// starts the packages that must run at launch, and routes what the system
// delivers (URLs, universal links, home-screen quick actions).
class AppDelegate : public AppDelegateBase {
public:
    static constexpr const char* kAppKey = "Vorn";
    static constexpr const char* kAttributionAppName = "brindlow";
    static constexpr const char* kBootSplashStoryboard = "BootSplash";
    static constexpr const char* kFeedbackSubject = "Brindlow Feedback";

    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) override;
    std::shared_ptr<NSURL> bundleURL() override;
    void customizeRootView(const std::shared_ptr<RootView>& rootView) override;
    bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options) override;
    bool continueUserActivity(UIApplication& application, const std::shared_ptr<NSUserActivity>& activity,
        std::function<void(const std::vector<std::shared_ptr<void>>&)> restorationHandler) override;
    void performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& item,
        std::function<void(bool)> completion) override;

    // The address a quick action opens, or empty for an unknown type.
    static std::string quickActionAddress(const std::string& type);
};
