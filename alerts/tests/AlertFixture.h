#pragma once

#include "framework/tests/RootScreenFixture.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>
#include <vector>

// The app's window on screen, with `answers` in JavaScript collecting the
// argument lists every callback made by `respond` receives.
class AlertFixture : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        run("globalThis.answers = []; globalThis.respond = (...values) => { answers.push(values); };");
    }

    // An alert on screen and its window keep each other until it is
    // dismissed, as on the platform: tear down what a test left up, so that
    // nothing outlives the test.
    void TearDown() override
    {
        env.advance(1);
        for (const auto& alertWindow : alertWindows())
            if (auto alert = alertWindow->rootViewController()->presentedViewController())
                alert->dismissViewControllerAnimated(false);
        env.runUntilIdle();
        RootScreenFixture::TearDown();
    }

    std::string answers() { return bridge->evaluate("JSON.stringify(answers)").asString(); }

    // Windows above the system's alert level, back to front.
    static std::vector<std::shared_ptr<UIWindow>> alertWindows()
    {
        auto windows = UIApplication::sharedApplication()->windows();
        std::erase_if(windows, [](const auto& window) { return window->windowLevel() <= UIWindowLevelAlert; });
        return windows;
    }

    // Lets one presentation or dismissal run to its end.
    void transition() { env.advance(UIViewController::kTransitionDuration); }
};
