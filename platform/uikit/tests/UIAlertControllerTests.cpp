/*
 * Tests alert controllers, action sheets and popovers, together with the image renderer,
 * `imageNamed` lookup, fatal misuse and window release. The fixture shows a 390 x 844 key window
 * with a root controller. `presentedAlert` presents a two-action alert whose handlers record taps,
 * then advances time by one transition so the alert accepts them. Drawing tests render the
 * window's layer tree into an opaque one-pixel-per-point image and read colours at known points.
 * Death tests run in separate processes and check the message each fatal error prints.
 */
#include "platform/uikit/UIAlertController.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/UTF8.h"
#include "platform/quartzcore/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIGraphicsImageRenderer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A visible window whose root controller presents alerts.
class UIAlertControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window is made key and visible, and pending work is run, so every test presents over
        // a window that has already been laid out.
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        root = UIViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    std::shared_ptr<UIAlertController> presentedAlert(UIAlertControllerStyle style, std::vector<std::string>& taps)
    {
        auto alert = UIAlertController::create("Title", "Message", style);
        for (const char* name : { "first", "second" })
            alert->addAction(UIAlertAction::create(name, UIAlertActionStyle::Default, [&taps, name](UIAlertAction&) { taps.push_back(name); }));
        root->presentViewController(alert, true);
        // Advancing by one transition completes the presentation, and only after that are taps
        // accepted.
        env.advance(UIViewController::kTransitionDuration);
        return alert;
    }

    TestEnvironment env;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};

TEST_F(UIAlertControllerTest, ATapDismissesTheAlertAndRunsTheHandlerWhenTheDismissalEnds)
{
    std::vector<std::string> taps;
    std::weak_ptr<UIAlertController> weakAlert;
    {
        auto alert = presentedAlert(UIAlertControllerStyle::Alert, taps);
        weakAlert = alert;
        // Index 2 is past the alert's two actions, so the tap is refused.
        EXPECT_FALSE(alert->simulateTapOnAction(2));
        ASSERT_TRUE(alert->simulateTapOnAction(1));
        EXPECT_FALSE(alert->simulateTapOnAction(0)) << "a tap while the alert leaves does nothing";
        // The handler for "second" has not run yet, because handlers wait for the dismissal to
        // finish.
        EXPECT_TRUE(taps.empty());
    }
    env.advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(taps, std::vector<std::string> { "second" });
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(weakAlert.expired()) << "the presenter was the last to hold the dismissed alert";
}

TEST_F(UIAlertControllerTest, ATapWhileTheAlertIsStillBeingPresentedIsIgnored)
{
    // An alert with no message and one action, used to show that taps are refused both before and
    // during presentation.
    auto alert = UIAlertController::create("Title", std::nullopt, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::create("OK", UIAlertActionStyle::Default, nullptr));
    EXPECT_FALSE(alert->simulateTapOnAction(0));
    root->presentViewController(alert, true);
    EXPECT_FALSE(alert->simulateTapOnAction(0));
    env.advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(alert->simulateTapOnAction(0));
}

TEST_F(UIAlertControllerTest, TextFieldsAreConfiguredAsTheyAreAdded)
{
    auto alert = UIAlertController::create("Sign in", std::nullopt, UIAlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) {
        field.setSecureTextEntry(true);
        field.setKeyboardType(UIKeyboardType::EmailAddress);
        field.setText("me");
    });
    // The configuration handler runs when the field is added, so its settings are visible at once
    // without presenting the alert.
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_TRUE(alert->textFields()[0]->isSecureTextEntry());
    EXPECT_EQ(alert->textFields()[0]->keyboardType(), UIKeyboardType::EmailAddress);
    EXPECT_EQ(alert->textFields()[0]->text(), "me");
}

TEST_F(UIAlertControllerTest, ThePopoverExistsOnlyForActionSheetsOnAnIPad)
{
    auto alert = UIAlertController::create("A", std::nullopt, UIAlertControllerStyle::Alert);
    auto sheet = UIAlertController::create("S", std::nullopt, UIAlertControllerStyle::ActionSheet);
    // Even an action sheet has no popover until the device is set to an iPad.
    EXPECT_EQ(sheet->popoverPresentationController(), nullptr);
    Settings::shared().isPad = true;
    EXPECT_EQ(alert->popoverPresentationController(), nullptr);
    auto popover = sheet->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    // A second call returns the same popover object.
    EXPECT_EQ(popover, sheet->popoverPresentationController());
    EXPECT_EQ(popover->permittedArrowDirections(), UIPopoverArrowDirectionAny);
}

TEST_F(UIAlertControllerTest, ActionsTakeTheirPrivateKeysByKeyValueSetting)
{
    // The setters are reached only through key-value setting, here with an alignment key and an
    // image key.
    auto action = UIAlertAction::create(std::nullopt, UIAlertActionStyle::Destructive, nullptr);
    EXPECT_EQ(action->titleTextAlignment(), CATextLayer::AlignmentMode::Center);
    action->setValue(kCAAlignmentLeft, "titleTextAlignment");
    EXPECT_EQ(action->titleTextAlignment(), CATextLayer::AlignmentMode::Left);
    auto image = UIImage::imageNamed("trash");
    ASSERT_NE(image, nullptr);
    action->setValue(image, "image");
    EXPECT_EQ(action->image(), image);
}

TEST_F(UIAlertControllerTest, AnAlertDrawsItsBoxOverTheDimmedScreen)
{
    root->view()->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    std::vector<std::string> taps;
    auto alert = presentedAlert(UIAlertControllerStyle::Alert, taps);
    // One more frame after the transition, so the presented state has been drawn.
    env.advance(1.0 / 60);

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(390, 844), CGContext::Opaque::Yes, 1);
    LayerRenderer::render(*window->layer(), UIGraphicsGetCurrentContext()->cairo());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(image, nullptr);
    const auto corner = image->CGImage()->colorAt(5, 5);
    // The corner is still green but darker than pure green, so it is dimmed rather than covered.
    EXPECT_GT(corner.green, 0.7) << "the app's view shows through the dimming";
    EXPECT_LT(corner.green, 0.9);
    // (195, 422) is the centre of the 390 x 844 screen, where the alert's box is drawn.
    const auto box = image->CGImage()->colorAt(195, 422);
    EXPECT_GT(box.red, 0.9) << "the alert's light box is in the middle";
    EXPECT_GT(box.blue, 0.9);
}

// The screen as the last frame showed it, at one pixel a point.
std::shared_ptr<CGImage> drawn(UIWindow& window)
{
    // The begin and end calls are paired so no image context is left current. Null is returned
    // when no image was produced.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(390, 844), CGContext::Opaque::Yes, 1);
    LayerRenderer::render(*window.layer(), UIGraphicsGetCurrentContext()->cairo());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->CGImage() : nullptr;
}

bool isBox(const RGBAColor& color)
{
    // A near-white pixel counts as part of the alert's box.
    return color.red > 0.9 && color.green > 0.9 && color.blue > 0.9;
}

TEST_F(UIAlertControllerTest, SheetsAreAsTallAsWhatTheyHoldAndStandWhereTheirStyleSays)
{
    root->view()->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    const struct {
        const char* name;
        bool pad;
        std::optional<std::string> title;
        double insideY, outsideY;
    } cases[] = {
        // One 57-point button at the bottom and no empty band above it.
        { "no title or message", false, std::nullopt, 800, 770 },
        { "a title above the button", false, "Title", 770, 715 },
        // On an iPad, a popover centred on its anchor, as tall as its button.
        { "popover", true, std::nullopt, 400, 800 },
    };
    // After each case the sheet is dismissed without animation and pending work is run, so the
    // next case presents over a bare root.
    for (const auto& sheetCase : cases) {
        SCOPED_TRACE(sheetCase.name);
        Settings::shared().isPad = sheetCase.pad;
        auto sheet = UIAlertController::create(sheetCase.title, std::nullopt, UIAlertControllerStyle::ActionSheet);
        sheet->addAction(UIAlertAction::create("x", UIAlertActionStyle::Default, nullptr));
        // The popover exists only in the iPad case. It is anchored to an empty rect at the
        // screen's centre, which is where its box is expected.
        if (auto popover = sheet->popoverPresentationController()) {
            popover->setSourceView(root->view());
            popover->setSourceRect(CGRectMake(195, 422, 0, 0));
        }
        root->presentViewController(sheet, true);
        env.advance(UIViewController::kTransitionDuration + 1.0 / 60);
        auto image = drawn(*window);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(isBox(image->colorAt(195, sheetCase.insideY)));
        EXPECT_FALSE(isBox(image->colorAt(195, sheetCase.outsideY)));
        if (sheetCase.pad) {
            // On an iPad the green background at the bottom stays nearly full strength, showing
            // that the popover does not dim the screen.
            EXPECT_GT(image->colorAt(195, 800).green, 0.95) << "a popover does not dim the screen";
        }
        sheet->dismissViewControllerAnimated(false);
        env.runUntilIdle();
    }
}

TEST_F(UIAlertControllerTest, ADarkPromptShowsItsFieldTextLight)
{
    auto alert = UIAlertController::create("T", std::nullopt, UIAlertControllerStyle::Alert);
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::Dark);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.setText("WWWWWWWW"); });
    root->presentViewController(alert, true);
    env.advance(UIViewController::kTransitionDuration + 1.0 / 60);
    auto image = drawn(*window);
    ASSERT_NE(image, nullptr);
    const auto& field = alert->textFields()[0];
    // The window sits at the origin and the image uses one pixel per point, so window coordinates
    // can index the image directly.
    const CGRect rect = field->convertRect(field->bounds(), window);
    double brightest = 0;
    // Takes the brightest green value inside the field's rect. Light text on a dark field gives a
    // high value, and dark text would not.
    for (double y = rect.origin.y; y < CGRectGetMaxY(rect); ++y)
        for (double x = rect.origin.x; x < CGRectGetMaxX(rect); ++x)
            brightest = std::max(brightest, image->colorAt(x, y).green);
    EXPECT_GT(brightest, 0.8);
}

TEST_F(UIAlertControllerTest, AHugeTitleIsLaidOutOnlyAsFarAsItCanShowAndTheBoxKeepsToTheScreen)
{
    std::string title;
    // The loop stops at 1,048,578 bytes, which is 349,526 three-byte sequences. A 16 KiB cut at
    // 16,384 bytes, which equals 3 × 5,461 + 1, would split a sequence. That is why each label
    // must still hold valid UTF-8.
    while (title.size() < (1 << 20))
        title += "\xE2\x82\xAC"; // three bytes, so the cut falls inside one
    auto alert = UIAlertController::create(title, "message", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::create("OK", UIAlertActionStyle::Default, nullptr));
    root->presentViewController(alert, true);
    env.advance(UIViewController::kTransitionDuration + 1.0 / 60);
    // The box is taken as the last subview of the alert's view. It must fit within 844 - 40
    // points, start on screen and clip whatever overflows it.
    auto box = alert->view()->subviews().back();
    EXPECT_LE(box->frame().size.height, 844 - 40);
    EXPECT_GE(box->frame().origin.y, 0);
    EXPECT_TRUE(box->clipsToBounds());
    for (const auto& subview : box->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(subview)) {
            EXPECT_LE(label->text().size(), 16u * 1024);
            EXPECT_TRUE(isValidUTF8(label->text(), NulBytes::Allowed));
        }
    // Drawing the window must still produce an image with the huge title present.
    EXPECT_NE(drawn(*window), nullptr);
}

TEST(UIGraphicsImageRenderer, DrawsAtTheFormatsScaleAndGivesNothingForAnEmptySize)
{
    TestEnvironment env;
    auto source = UIImage::imageNamed("share");
    ASSERT_NE(source, nullptr);
    UIGraphicsImageRendererFormat format;
    format.scale = 3;
    format.preferredRange = UIGraphicsImageRendererFormatRange::Standard;
    // At scale 3 the 20 x 10 point image is 60 x 30 pixels, so pixel (30, 15) is its middle.
    auto image = UIGraphicsImageRenderer(CGSizeMake(20, 10), format).imageWithActions([&](UIGraphicsImageRendererContext&) {
        source->drawInRect(CGRectMake(0, 0, 20, 10));
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->size().width, 20);
    EXPECT_EQ(image->size().height, 10);
    EXPECT_GT(image->CGImage()->colorAt(30, 15).blue, 0.9);

    bool ran = false;
    // A zero width gives null without running the actions, and leaves no current context behind.
    EXPECT_EQ(UIGraphicsImageRenderer(CGSizeMake(0, 10), format).imageWithActions([&](UIGraphicsImageRendererContext&) { ran = true; }), nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(UIImageNamed, ReadsPlainNamesFromTheCatalogueFolderOnly)
{
    TestEnvironment env;
    const auto folder = std::filesystem::temp_directory_path() / "vorn-asset-catalogue-test";
    std::filesystem::create_directories(folder);
    // The catalogue folder holds only a 3x copy of the trash image, so both "trash" and
    // "trash.png" must find that variant. "share" is not in this folder and is not found.
    std::filesystem::copy_file(Settings::shared().assetCatalogPath() + "/trash.png", folder / "trash@3x.png",
        std::filesystem::copy_options::overwrite_existing);
    Settings::shared().assetCatalogFolder = folder.string();

    for (const char* name : { "trash", "trash.png" }) {
        SCOPED_TRACE(name);
        auto image = UIImage::imageNamed(name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), 3) << "the variant for the 3x screen";
    }
    EXPECT_EQ(UIImage::imageNamed("share"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("trash.png.png"), nullptr);
    // An empty name, a dot-only name, a path separator, or an extension with no base name is
    // refused rather than looked up.
    for (const char* name : { "", ".", "..", "../trash", "/etc/passwd", "sub/trash", ".png", "..png", "../trash.png", "sub/trash.png" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UIImage::imageNamed(name), nullptr);
    }
    std::filesystem::remove_all(folder);
}

TEST(UIAlertControllerDeathTest, ASecondCancelActionEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Adding a second Cancel-style action to one alert aborts with this message.
    EXPECT_DEATH({
        TestEnvironment env;
        auto alert = UIAlertController::create("T", std::nullopt, UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::create("a", UIAlertActionStyle::Cancel, nullptr));
        alert->addAction(UIAlertAction::create("b", UIAlertActionStyle::Cancel, nullptr));
    }, "only have one action with a style of UIAlertActionStyleCancel");
}

TEST(UIAlertControllerDeathTest, AnUnknownActionKeyEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Setting a key the action doesn't recognise aborts with this message.
    EXPECT_DEATH({
        TestEnvironment env;
        UIAlertAction::create("a", UIAlertActionStyle::Default, nullptr)->setValue(std::string("left"), "alignment");
    }, "not key value coding-compliant for the key alignment");
}

TEST(UIAlertControllerDeathTest, AnIPadActionSheetWithoutAnAnchorEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Presenting an action sheet on an iPad with no source view set aborts as soon as it is
    // presented.
    EXPECT_DEATH({
        TestEnvironment env;
        Settings::shared().isPad = true;
        auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        auto root = UIViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->presentViewController(UIAlertController::create("S", std::nullopt, UIAlertControllerStyle::ActionSheet), false);
    }, "non-nil sourceView");
}

TEST(UIWindowRelease, AHiddenDetachedWindowGoesWithItsLastOwner)
{
    TestEnvironment env;
    auto scene = UIWindowScene::create();
    // A window created in a scene, raised above the alert level and made key.
    auto window = UIWindow::create(scene);
    window->setWindowLevel(UIWindowLevelAlert + 1);
    window->makeKeyAndVisible();
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
    window->setHidden(true);
    // Once hidden and detached from its scene, the window drops out of `scene->windows()`, because
    // that list keeps only windows naming this scene.
    window->setWindowScene(nullptr);
    EXPECT_EQ(window->windowScene(), nullptr);
    EXPECT_TRUE(scene->windows().empty());
    std::weak_ptr<UIWindow> weakWindow = window;
    // With the test's last reference gone the window is destroyed, so the application no longer
    // keeps a hidden, detached window alive.
    window.reset();
    EXPECT_TRUE(weakWindow.expired());
    EXPECT_TRUE(UIApplication::sharedApplication()->windows().empty());
}

} // namespace
