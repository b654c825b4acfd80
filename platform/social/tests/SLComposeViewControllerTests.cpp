#include "platform/social/SLComposeViewController.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class SLComposeViewControllerTest : public testing::Test {
protected:
    TestEnvironment env;
};

TEST_F(SLComposeViewControllerTest, SheetsExistForTheServicesTheDeviceOffers)
{
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeFacebook));
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter));
    EXPECT_FALSE(SLComposeViewController::isAvailableForServiceType("facebook"));
    ASSERT_TRUE(Settings::shared().set("social_compose_services", "twitter"));
    EXPECT_EQ(SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook), nullptr);
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->serviceType(), SLServiceTypeTwitter);
}

TEST_F(SLComposeViewControllerTest, AttachesWhatItIsGivenAndEndsByDismissingItself)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    window->setRootViewController(UIViewController::create());
    window->makeKeyAndVisible();
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook);
    EXPECT_FALSE(sheet->addURL(nullptr));
    EXPECT_FALSE(sheet->addImage(nullptr));
    EXPECT_TRUE(sheet->addURL(NSURL::URLWithString("https://brindlow.app")));
    EXPECT_TRUE(sheet->setInitialText("hello"));
    EXPECT_EQ(sheet->URLs().size(), 1u);
    EXPECT_TRUE(sheet->images().empty());
    EXPECT_EQ(sheet->initialText(), "hello");

    std::optional<SLComposeViewControllerResult> result;
    sheet->setCompletionHandler([&result](SLComposeViewControllerResult value) { result = value; });
    window->rootViewController()->presentViewController(sheet, true);
    env.advance(UIViewController::kTransitionDuration);
    sheet->simulateResult(SLComposeViewControllerResult::Done);
    EXPECT_EQ(result, SLComposeViewControllerResult::Done);
    env.advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
}

} // namespace
