#pragma once

#include "alerts/tests/AlertFixture.h"
#include "platform/foundation/Settings.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"

#include <memory>
#include <string>

// The app's window, on screen, belongs to the application's delegate; both
// services' apps are installed and `share(method, options)` calls the module
// with `respond` as callback.
class SocialShareFixture : public AlertFixture {
protected:
    class Delegate : public UIApplicationDelegate { };

    void SetUp() override
    {
        AlertFixture::SetUp();
        auto delegate = std::make_shared<Delegate>();
        delegate->setWindow(window);
        UIApplication::sharedApplication()->setDelegate(delegate);
        Settings::shared().installedURLSchemes.insert({ "fb", "twitter" });
        run("globalThis.share = (method, options) => host.modules.ZuSocialShare[method](options, respond);");
    }

    void TearDown() override
    {
        if (auto shown = sheet())
            shown->dismissViewControllerAnimated(false);
        AlertFixture::TearDown();
    }

    std::shared_ptr<SLComposeViewController> sheet() const
    {
        return std::dynamic_pointer_cast<SLComposeViewController>(screen->presentedViewController());
    }
};
