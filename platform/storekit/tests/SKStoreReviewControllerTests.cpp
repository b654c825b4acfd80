#include "platform/storekit/SKStoreReviewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class SKStoreReviewControllerTest : public testing::Test {
protected:
    TestEnvironment env;
};

TEST_F(SKStoreReviewControllerTest, ThePromptAppearsAfterTheDevicesDelayAndStaysUntilDismissed)
{
    Settings::shared().storeReviewPromptDelay = 0.2;
    double levelWhenVisible = -1;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr,
        [&levelWhenVisible](const NSNotification& notification) {
            levelWhenVisible = static_cast<const UIWindow*>(notification.object)->windowLevel();
        });
    SKStoreReviewController::requestReview();
    SKStoreReviewController::requestReview();
    env.advance(0.199);
    EXPECT_EQ(SKStoreReviewController::promptWindow(), nullptr);
    env.advance(0.001);
    auto window = SKStoreReviewController::promptWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->description().find("SKStore"), std::string::npos);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(levelWhenVisible, UIWindowLevelAlert) << "the level is set before the window shows";
    EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), 1u) << "two requests, one prompt";
    EXPECT_EQ(SKStoreReviewController::requestCount(), 2);

    std::weak_ptr<UIWindow> weakWindow = window;
    window.reset();
    env.advance(60);
    EXPECT_FALSE(weakWindow.expired()) << "StoreKit keeps the prompt up";
    SKStoreReviewController::dismissPrompt();
    EXPECT_TRUE(weakWindow.expired());
}

TEST_F(SKStoreReviewControllerTest, NoDelayShowsDuringTheRequestAndNeverShowsNothing)
{
    Settings::shared().storeReviewPromptDelay = 0;
    SKStoreReviewController::requestReview();
    EXPECT_NE(SKStoreReviewController::promptWindow(), nullptr);
    SKStoreReviewController::dismissPrompt();

    ASSERT_TRUE(Settings::shared().set("store_review_prompt_delay", "never"));
    EXPECT_EQ(Settings::shared().storeReviewPromptDelay, std::numeric_limits<double>::infinity());
    SKStoreReviewController::requestReview();
    env.advance(1e6);
    EXPECT_EQ(SKStoreReviewController::promptWindow(), nullptr);
    for (const char* refused : { "-1", "nan", "inf", "soon" })
        EXPECT_FALSE(Settings::shared().set("store_review_prompt_delay", refused)) << refused;
}

} // namespace
