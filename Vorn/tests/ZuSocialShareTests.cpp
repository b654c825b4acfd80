/*
 * Drives the share module through JavaScript run in the fixture and checks the compose sheet it
 * presents: service, URLs, images and initial text. It also checks the answers collected from the
 * script and when a share answers not_available without showing anything. Each case clears the
 * previous sheet by simulating a result between transitions before the next share.
 */
#include "Vorn/ZuSocialShare.h"

#include "Vorn/tests/SocialShareFixture.h"
#include "platform/graphics/tests/EncodedImages.h"
#include "platform/uikit/UIAlertController.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ZuSocialShareTest = SocialShareFixture;

TEST_F(ZuSocialShareTest, SharesTheLinkTheNamedImageAndTheTextFromTheDelegatesWindow)
{
    // A key window above the app's, as an alert's would be: the sheet still comes from the delegate's window.
    auto alertWindow = UIWindow::create(CGRectMake(0, 0, 390, 844));
    alertWindow->setRootViewController(UIViewController::create());
    alertWindow->setWindowLevel(UIWindowLevelAlert + 1);
    alertWindow->makeKeyAndVisible();

    // A named image is given beside an imagelink, so the named image is the one attached. The
    // numeric text 42 is expected as the string "42".
    run(R"(share("shareOnFacebook", { link: "https://brindlow.app/post/7", image: "share", imagelink: "http://127.0.0.1:9/never", text: 42 }))");
    auto shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->serviceType(), SLServiceTypeFacebook);
    ASSERT_EQ(shown->URLs().size(), 1u);
    EXPECT_EQ(shown->URLs()[0]->absoluteString(), "https://brindlow.app/post/7");
    ASSERT_EQ(shown->images().size(), 1u);
    EXPECT_EQ(shown->images()[0]->sourceURL(), UIImage::imageNamed("share")->sourceURL());
    EXPECT_EQ(shown->initialText(), "42");
    // The alert window's root presented nothing, so the sheet came from the delegate's window.
    EXPECT_EQ(alertWindow->rootViewController()->presentedViewController(), nullptr);
    transition();
    // No answer yet: the script is only answered once the sheet reports a result.
    EXPECT_EQ(answers(), "[]");
    // Hides the window this test made visible.
    alertWindow->setHidden(true);
}

TEST_F(ZuSocialShareTest, TheSheetsResultAnswersOnce)
{
    struct Case {
        const char* method;
        SLComposeViewControllerResult result;
        const char* answers;
    };
    const Case cases[] = {
        { "shareOnFacebook", SLComposeViewControllerResult::Done, R"([["success"]])" },
        { "tweet", SLComposeViewControllerResult::Cancelled, R"([["cancelled"]])" },
        { "tweet", static_cast<SLComposeViewControllerResult>(2), "[]" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.method);
        // Answers are reset per case, so each expected string holds that case's answers only.
        run("answers = []");
        run(std::string("share('") + testCase.method + "', {})");
        transition();
        auto shown = sheet();
        ASSERT_NE(shown, nullptr);
        shown->simulateResult(testCase.result);
        // A second result on the same sheet must not answer again. In the Done case this gives
        // exactly one "success", not two.
        shown->simulateResult(SLComposeViewControllerResult::Done);
        transition();
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(answers(), testCase.answers);
    }
}

TEST_F(ZuSocialShareTest, AnswersNotAvailableWithoutShowingAnything)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* method;
    };
    // Each case removes one precondition for showing a sheet: the app's URL scheme, the compose
    // service, the delegate window or its root controller.
    const Case cases[] = {
        { "no Twitter app", [] { Settings::shared().installedURLSchemes.erase("twitter"); }, "tweet" },
        { "no Facebook app", [] { Settings::shared().installedURLSchemes.erase("fb"); }, "shareOnFacebook" },
        { "no compose sheet although the app is installed", [] { Settings::shared().socialComposeServices.clear(); }, "shareOnFacebook" },
        { "no delegate window", [] { UIApplication::sharedApplication()->delegate()->setWindow(nullptr); }, "tweet" },
        { "no root controller", [this] { window->setRootViewController(nullptr); }, "tweet" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto delegate = UIApplication::sharedApplication()->delegate();
        // auto deduces a value type, so this is a copy of the settings that is assigned back after
        // the case.
        const auto settings = Settings::shared();
        run("answers = []");
        testCase.arrange();
        run(std::string("share('") + testCase.method + R"(', { imagelink: "http://127.0.0.1:9/never" }))");
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(answers(), R"([["not_available"]])");
        // Restores the settings, window and root so a precondition removed in one case does not
        // carry into the next.
        Settings::shared() = settings;
        delegate->setWindow(window);
        window->setRootViewController(screen);
    }
}

TEST_F(ZuSocialShareTest, ASecondShareWhileTheFirstSheetIsUpIsNotAvailable)
{
    // The second share runs while the first sheet is up. It answers at once and leaves the first
    // sheet showing "first".
    run("share('tweet', { text: 'first' }); share('shareOnFacebook', { text: 'second' })");
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->initialText(), "first");
    EXPECT_EQ(answers(), R"([["not_available"]])");
    transition();
    sheet()->simulateResult(SLComposeViewControllerResult::Done);
    transition();
    // The order of the answers shows that not_available came before the first sheet's own success.
    EXPECT_EQ(answers(), R"([["not_available"],["success"]])");
}

TEST_F(ZuSocialShareTest, OptionsThatCannotBeMadeIntoItemsAreLeftOut)
{
    struct Case {
        const char* options;
        size_t URLs;
        size_t images;
        const char* text;
    };
    // A null or wrongly typed option drops only its own item; the sheet is still shown. The number
    // 7 becomes one URL, non-ASCII text passes unchanged, and image names with path separators,
    // missing assets and non-http links yield no image.
    const Case cases[] = {
        { "{}", 0, 0, "" },
        { "{ link: null, image: null, imagelink: null, text: null }", 0, 0, "" },
        { "{ link: true, text: { a: 1 } }", 0, 0, "" },
        { "{ link: 7, text: 'é ✓' }", 1, 0, "é ✓" },
        { "{ image: '../assets/share' }", 0, 0, "" },
        { "{ image: '/etc/passwd' }", 0, 0, "" },
        { "{ image: 'no such image' }", 0, 0, "" },
        { "{ image: 5, imagelink: 'http://127.0.0.1:9/never' }", 0, 0, "" },
        { "{ image: null, imagelink: 'file:///etc/passwd' }", 0, 0, "" },
        { "{ imagelink: 'ftp://127.0.0.1:9/share.png' }", 0, 0, "" },
        { "{ imagelink: 'not a url at all' }", 0, 0, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.options);
        run(std::string("share('tweet', ") + testCase.options + ")");
        auto shown = sheet();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->URLs().size(), testCase.URLs);
        EXPECT_EQ(shown->images().size(), testCase.images);
        EXPECT_EQ(shown->initialText(), testCase.text);
        transition();
        shown->simulateResult(SLComposeViewControllerResult::Cancelled);
        transition();
    }
}

TEST_F(ZuSocialShareTest, AnImageLinkToALocalFileIsNotReadEvenWhenItIsAnImage)
{
    // The process id in the name keeps concurrent test processes from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / ("vorn-share-" + std::to_string(::getpid()) + ".png");
    {
        std::ofstream file(path, std::ios::binary);
        file << encoded::png(30, 20);
    }
    // Confirms the file itself decodes, so an empty result below comes from the file: scheme, not
    // the content.
    ASSERT_TRUE(UIImage::imageWithContentsOfFile(path.string())) << "the file is a readable image";

    run("share('tweet', { imagelink: 'file://" + path.string() + "' })");
    // Removed before the assertions, so the file is deleted even when one of them fails.
    std::filesystem::remove(path);
    auto shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->images().empty());
}

TEST_F(ZuSocialShareTest, ArgumentsOfTheWrongTypeAreJavaScriptErrors)
{
    // The cases are null options, string options, a string instead of a callback, and no callback.
    // Each one must throw a TypeError that attempt returns as a string.
    for (const char* call : { "tweet(null, respond)", "tweet('text', respond)", "shareOnFacebook({}, 'respond')", "shareOnFacebook({})" }) {
        const auto error = run(std::string("attempt(() => host.modules.ZuSocialShare.") + call + ")").asString();
        EXPECT_TRUE(error.starts_with("TypeError: ")) << call << ": " << error;
    }
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace
