/*
 * Drives the store review prompt on a test clock that moves only through env.advance: each test
 * sets the prompt delay in Settings, requests a review and inspects the window StoreKit reports.
 * The first test covers the timing, the merging of repeated requests, the window level at the
 * moment of showing and StoreKit's hold on the window. The second covers the zero and "never"
 * delays and the text values Settings refuses. The third renders the prompt and samples its
 * pixels. Each test that gets a prompt on screen ends by dismissing it.
 */
#include "platform/storekit/SKStoreReviewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <limits>

namespace {

class SKStoreReviewControllerTest : public testing::Test {
protected:
    TestEnvironment env;
};

TEST_F(SKStoreReviewControllerTest, ThePromptAppearsAfterTheDevicesDelayAndStaysUntilDismissed)
{
    Settings::shared().storeReviewPromptDelay = 0.2;
    // -1 means the notification has not fired. A level read when a window becomes visible replaces
    // it.
    double levelWhenVisible = -1;
    // The observer reads the level at the moment the window becomes visible, so a level set only
    // after showing would fail the check below.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr,
        [&levelWhenVisible](const NSNotification& notification) {
            levelWhenVisible = static_cast<const UIWindow*>(notification.object)->windowLevel();
        });
    // Two requests before the delay runs out. The second must neither queue a second prompt nor go
    // uncounted.
    SKStoreReviewController::requestReview();
    SKStoreReviewController::requestReview();
    // At 0.001 s short of the 0.2 s delay nothing is shown yet. The next 0.001 s reaches the delay
    // exactly.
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

    // Once the test's own reference is dropped, only StoreKit's hold can keep the window alive. A
    // minute later it must still exist, and dismissPrompt must free it.
    std::weak_ptr<UIWindow> weakWindow = window;
    window.reset();
    env.advance(60);
    EXPECT_FALSE(weakWindow.expired()) << "StoreKit keeps the prompt up";
    SKStoreReviewController::dismissPrompt();
    EXPECT_TRUE(weakWindow.expired());
}

TEST_F(SKStoreReviewControllerTest, NoDelayShowsDuringTheRequestAndNeverShowsNothing)
{
    // With a zero delay the prompt appears within requestReview itself, before any time is
    // advanced.
    Settings::shared().storeReviewPromptDelay = 0;
    SKStoreReviewController::requestReview();
    EXPECT_NE(SKStoreReviewController::promptWindow(), nullptr);
    SKStoreReviewController::dismissPrompt();

    // The text "never" maps to an infinite delay, so even after a million seconds no prompt
    // appears.
    ASSERT_TRUE(Settings::shared().set("store_review_prompt_delay", "never"));
    EXPECT_EQ(Settings::shared().storeReviewPromptDelay, std::numeric_limits<double>::infinity());
    SKStoreReviewController::requestReview();
    env.advance(1e6);
    EXPECT_EQ(SKStoreReviewController::promptWindow(), nullptr);
    // A negative value, NaN, the text inf and unparseable text are all refused. Through the text
    // setter, infinity is reachable only as "never".
    for (const char* refused : { "-1", "nan", "inf", "soon" })
        EXPECT_FALSE(Settings::shared().set("store_review_prompt_delay", refused)) << refused;
}

// The prompt as the screen shows it: a small card in the middle of the
// dimmed screen asking about the app by name, with five stars.
TEST_F(SKStoreReviewControllerTest, ThePromptDrawsTheAppsNameAndStars)
{
    Settings::shared().storeReviewPromptDelay = 0;
    Settings::shared().appName = "Brindlow";
    SKStoreReviewController::requestReview();
    auto window = SKStoreReviewController::promptWindow();
    ASSERT_NE(window, nullptr);
    // Collects label texts one level inside each of the window's subviews, where the prompt's
    // contents sit.
    std::vector<std::string> texts;
    for (const auto& prompt : window->subviews())
        for (const auto& view : prompt->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(view))
                texts.push_back(label->text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Enjoying Brindlow?"), texts.end());

    // Renders the whole window into an opaque bitmap of its bounds' size, so pixels read as the
    // screen would show them.
    auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
    window->layer()->renderInContext(*context);
    const auto image = context->makeImage();
    // The card spans x 60 to 330 and y 290 to 554 on a 390 x 844 screen.
    const auto card = image->colorAt(70, 300);
    EXPECT_GT(card.red, 0.9);
    EXPECT_GT(image->colorAt(195, 330).blue, 0.9) << "the app's icon";
    EXPECT_LT(image->colorAt(195, 330).red, 0.1);
    // Scans x 80 to 309 along one row and reports whether any pixel there is blue (blue above 0.7,
    // red below 0.5) or dark (every channel below 0.4). Rows are given as the card's top, 290,
    // plus an offset.
    auto inked = [&image](double y, bool blue) {
        for (size_t x = 80; x < 310; ++x) {
            const auto c = image->colorAt(x, static_cast<size_t>(y));
            if (blue ? (c.blue > 0.7 && c.red < 0.5) : (c.red < 0.4 && c.green < 0.4 && c.blue < 0.4))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(inked(290 + 94, false)) << "the title";
    EXPECT_TRUE(inked(290 + 196, true)) << "the stars";
    EXPECT_TRUE(inked(290 + 242, true)) << "Not Now";
    SKStoreReviewController::dismissPrompt();
}

} // namespace
