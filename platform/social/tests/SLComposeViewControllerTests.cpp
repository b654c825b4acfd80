/*
 * Google Test cases for the social compose sheet. They check which services have a sheet under the
 * "social_compose_services" setting, how items are attached, how a result reaches the handler and
 * dismisses the sheet, and what the card draws. Drawing checks render the window's layer into a
 * bitmap and test pixels at fixed points. Each test presents the sheet, lets a transition's
 * duration pass with env.advance, and only then reads the result.
 */
#include "platform/social/SLComposeViewController.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/tests/EncodedImages.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class SLComposeViewControllerTest : public testing::Test {
protected:
    // Each test gets its own environment, and env.advance() is how a test lets a present or
    // dismiss transition run to its end.
    TestEnvironment env;
};

TEST_F(SLComposeViewControllerTest, SheetsExistForTheServicesTheDeviceOffers)
{
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeFacebook));
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter));
    // The Settings name is not a service type, so the bare name has no sheet.
    EXPECT_FALSE(SLComposeViewController::isAvailableForServiceType("facebook"));
    // The setting is asserted to have been stored; if it were not, the null and non-null checks
    // below would be testing the default services.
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
    // Null items are refused and attach nothing, which is why URLs() holds exactly the one link
    // added next.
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
    // The sheet must be fully presented before it ends, or the dismissal would overlap the
    // presenting transition.
    env.advance(UIViewController::kTransitionDuration);
    sheet->simulateResult(SLComposeViewControllerResult::Done);
    // The handler has already run by the time simulateResult returns; no time was advanced in
    // between.
    EXPECT_EQ(result, SLComposeViewControllerResult::Done);
    env.advance(UIViewController::kTransitionDuration);
    // After one more transition the sheet has dismissed itself, so the root presents nothing.
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
}

// Whether any pixel of the rect is dark (text) or, for Ink::Blue, blue (the system's tint).
enum class Ink { Dark, Blue };
// Scans each whole-point pixel of the rect row by row and stops at the first match. For example, a
// 90×22 rect tests at most 1980 pixels. Dark means all three channels are below 0.4, and Blue
// means blue above 0.8 with red below 0.5.
bool inked(const CGImage& image, CGRect rect, Ink ink)
{
    for (double y = rect.origin.y; y < CGRectGetMaxY(rect); ++y) {
        for (double x = rect.origin.x; x < CGRectGetMaxX(rect); ++x) {
            const auto c = image.colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
            if (ink == Ink::Blue ? (c.blue > 0.8 && c.red < 0.5) : (c.red < 0.4 && c.green < 0.4 && c.blue < 0.4))
                return true;
        }
    }
    return false;
}

std::shared_ptr<CGImage> pixelsOf(UIWindow& window)
{
    // Scale 1 and an opaque bitmap make one pixel equal one point, so colorAt takes the same
    // coordinates as the window.
    auto context = CGContext::createBitmap(window.bounds().size, 1, CGContext::Opaque::Yes);
    window.layer()->renderInContext(*context);
    return context->makeImage();
}

// The sheet as the screen shows it: a card over the dimmed app with the
// service's name in its header, the text and the link on the left and the
// image on the right.
TEST_F(SLComposeViewControllerTest, DrawsACardWithTheServiceTextLinkAndImage)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    // A pure green background lets the dimming be measured. At (5, 400), outside the card, green
    // must fall between 0.3 and 0.8.
    window->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    window->setRootViewController(UIViewController::create());
    window->makeKeyAndVisible();
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    sheet->setInitialText("A morning on the Brindlow");
    sheet->addURL(NSURL::URLWithString("https://brindlow.app/post/7"));
    sheet->addImage(UIImage::imageWithData(encoded::png(30, 20)));
    window->rootViewController()->presentViewController(sheet, false);
    env.advance(UIViewController::kTransitionDuration);
    const auto shown = pixelsOf(*window);

    // The card runs from x 16 to 374 and from y 71 down; the app shows dimmed around it.
    const auto dimmed = shown->colorAt(5, 400);
    EXPECT_LT(dimmed.green, 0.8);
    EXPECT_GT(dimmed.green, 0.3);
    const auto card = shown->colorAt(200, 180);
    EXPECT_GT(card.red, 0.95);
    EXPECT_GT(card.green, 0.95);
    EXPECT_GT(card.blue, 0.95);
    EXPECT_TRUE(inked(*shown, CGRectMake(150, 71 + 15, 90, 22), Ink::Dark)) << "the service's name in the header";
    EXPECT_TRUE(inked(*shown, CGRectMake(32, 71 + 15, 60, 22), Ink::Blue)) << "Cancel";
    // Cancel is drawn in the tint, so no pixel in its box may also count as dark.
    EXPECT_FALSE(inked(*shown, CGRectMake(32, 71 + 15, 60, 22), Ink::Dark));
    EXPECT_TRUE(inked(*shown, CGRectMake(32, 71 + 64, 150, 20), Ink::Dark)) << "the text";
    EXPECT_TRUE(inked(*shown, CGRectMake(32, 71 + 90, 150, 26), Ink::Blue)) << "the link";
    EXPECT_FALSE(inked(*shown, CGRectMake(32, 71 + 90, 150, 26), Ink::Dark));
    // The 72-point thumbnail, red on its left half and blue on its right.
    const auto left = shown->colorAt(374 - 16 - 54, 71 + 64 + 36);
    const auto right = shown->colorAt(374 - 16 - 18, 71 + 64 + 36);
    EXPECT_GT(left.red, 0.9);
    EXPECT_LT(left.blue, 0.1);
    EXPECT_GT(right.blue, 0.9);
    EXPECT_LT(right.red, 0.1);
    // Ends the sheet and lets its dismissal finish before the test returns.
    sheet->simulateResult(SLComposeViewControllerResult::Cancelled);
    env.advance(UIViewController::kTransitionDuration);
}

TEST_F(SLComposeViewControllerTest, AHugeTextOrLinkIsShownCut)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    window->setRootViewController(UIViewController::create());
    window->makeKeyAndVisible();
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook);
    std::string text;
    // Builds 2^18 = 262,144 repetitions of a short phrase containing a non-ASCII character, well
    // over a megabyte of text.
    for (int i = 0; i < (1 << 18); ++i)
        text += "ab é ";
    sheet->setInitialText(text);
    // The link's path is 2^20 = 1,048,576 characters long.
    sheet->addURL(NSURL::URLWithString("https://brindlow.app/" + std::string(1 << 20, 'p')));
    window->rootViewController()->presentViewController(sheet, false);
    env.advance(UIViewController::kTransitionDuration);
    // Cutting happens only when drawing; the stored item is unchanged.
    EXPECT_EQ(sheet->initialText(), text) << "the item is kept whole";
    // The card stays within the screen's upper part however long the text.
    const auto shown = pixelsOf(*window);
    EXPECT_TRUE(inked(*shown, CGRectMake(32, 71 + 64, 150, 20), Ink::Dark));
    // (200, 600) lies below the card. A red value under 0.9 there means dimmed app rather than the
    // white card.
    EXPECT_LT(shown->colorAt(200, 600).red, 0.9) << "dimmed, not card";
    sheet->simulateResult(SLComposeViewControllerResult::Cancelled);
    env.advance(UIViewController::kTransitionDuration);
}

} // namespace
