/*
 * Tests UISheetPresentationController in a 390 x 844 window. It also tests the
 * OperatingSystemVersion checks that guard custom detents and the blur tints of
 * UIVisualEffectView. LoggingController appends each appearance callback to a shared log, and
 * counted() builds custom detents that record each resolution, so a test can tell how often the
 * sheet was laid out. SetUp shows the root controller, takes the sheet from a controller not yet
 * presented, runs until idle and clears the log, so only events the test causes remain.
 */
#include "platform/uikit/UISheetPresentationController.h"

#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using Detent = UISheetPresentationControllerDetent;
using Context = UISheetPresentationControllerDetentResolutionContext;

// DetentValuesOnA390By844Phone asserts this equals 787, the large detent's height in portrait; a
// sheet that tall starts at y 844 - 787 = 57.
constexpr double kMaximum = 844 - 47 - UISheetPresentationController::kTopGap;

class LoggingController : public UIViewController {
public:
    static std::shared_ptr<LoggingController> create(std::string name, Log& log) { return adopt(new LoggingController(std::move(name), log)); }

    void viewWillAppear(bool) override { m_log.push_back(m_name + " viewWillAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " viewDidAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + " viewWillDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + " viewDidDisappear"); }

private:
    LoggingController(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    std::string m_name;
    // A reference into the fixture's log; the fixture declares log before its controllers, so its
    // own controller references are released before the log is destroyed.
    Log& m_log;
};

class SheetDelegate : public UISheetPresentationControllerDelegate {
public:
    void sheetPresentationControllerDidChangeSelectedDetentIdentifier(UISheetPresentationController& sheet) override
    {
        // A cleared selection is logged as none.
        selections.push_back(sheet.selectedDetentIdentifier().value_or("none"));
    }
    Log selections;
};

class SheetPresentationTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        root = LoggingController::create("root", log);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        sheetController = LoggingController::create("sheet", log);
        sheet = sheetController->sheetPresentationController();
        env.runUntilIdle();
        log.clear();
    }

    // A custom detent that counts its resolutions.
    std::shared_ptr<Detent> counted(const std::string& identifier, double value)
    {
        // Captures this, so the detent must not be resolved once the fixture is gone; identifier
        // and value are copied in.
        return Detent::customDetentWithIdentifier(identifier, [this, identifier, value](const Context&) {
            resolutions.push_back(identifier);
            return value;
        });
    }

    void present()
    {
        root->presentViewController(sheetController, true);
        // Advancing one transition duration lets the animated presentation finish and its
        // appearance callbacks run.
        env.advance(UIViewController::kTransitionDuration);
    }

    TestEnvironment env;
    Log log;
    Log resolutions;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LoggingController> root;
    std::shared_ptr<LoggingController> sheetController;
    std::shared_ptr<UISheetPresentationController> sheet;
};

} // namespace

TEST(OperatingSystemVersionTest, ParsesAndCompares)
{
    struct Case {
        const char* text;
        OperatingSystemVersion version;
    };
    const Case cases[] = {
        { "16.0", { 16, 0, 0 } }, { "15.1", { 15, 1, 0 } }, { "16", { 16, 0, 0 } }, { "16.4.1", { 16, 4, 1 } },
        { "", { 0, 0, 0 } }, { "abc", { 0, 0, 0 } }, { "17.x", { 17, 0, 0 } },
        { "99999999999999999999", { 1000000, 0, 0 } },
    };
    // Missing parts read as 0 and parsing stops at the first non-digit. Text with no leading
    // number gives 0.0.0, and the twenty-digit major number is capped at 1000000.
    for (const auto& [text, version] : cases)
        EXPECT_EQ(OperatingSystemVersion::parse(text), version) << text;

    TestEnvironment env;
    const struct {
        const char* installed;
        bool atLeast16;
    } checks[] = { { "15.1", false }, { "15.9.9", false }, { "16.0", true }, { "16", true }, { "17.2", true } };
    for (const auto& [installed, atLeast16] : checks) {
        // isAtLeast reads the installed version from Settings, so each row sets it first; 15.9.9
        // still falls short of 16.
        Settings::shared().osVersion = installed;
        EXPECT_EQ(OperatingSystemVersion::isAtLeast(16), atLeast16) << installed;
    }
}

TEST(SheetPresentationControllerDeathTest, CustomDetentsBelowIOS16AreAProgrammingError)
{
    // The threadsafe style re-executes the test binary for each death statement, so each block
    // builds its own TestEnvironment and Settings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both creating a custom detent and resolving a system one must abort on 15.1 with a message
    // mentioning iOS 16.
    EXPECT_DEATH({
        TestEnvironment env;
        Settings::shared().osVersion = "15.1";
        Detent::customDetentWithIdentifier("small", [](const Context&) { return 100.0; });
    }, "iOS 16");
    EXPECT_DEATH({
        TestEnvironment env;
        Settings::shared().osVersion = "15.1";
        Detent::largeDetent()->resolvedValueInContext(Context(700));
    }, "iOS 16");
}

TEST_F(SheetPresentationTest, OnlySheetStylesHaveOneAndItStaysTheSame)
{
    const struct {
        UIModalPresentationStyle style;
        bool hasSheet;
    } cases[] = {
        { UIModalPresentationStyle::PageSheet, true }, { UIModalPresentationStyle::FormSheet, true },
        { UIModalPresentationStyle::Automatic, true }, { UIModalPresentationStyle::FullScreen, false },
        { UIModalPresentationStyle::OverFullScreen, false }, { UIModalPresentationStyle::OverCurrentContext, false },
    };
    for (const auto& [style, hasSheet] : cases) {
        auto controller = UIViewController::create();
        controller->setModalPresentationStyle(style);
        auto first = controller->sheetPresentationController();
        // Page sheet, form sheet and automatic styles get a sheet, while the full-screen and
        // over-context styles get none; asking twice returns the same object.
        EXPECT_EQ(first != nullptr, hasSheet) << static_cast<int>(style);
        EXPECT_EQ(controller->sheetPresentationController(), first);
        if (first) {
            EXPECT_EQ(first->presentedViewController(), controller);
        }
    }
    EXPECT_FALSE(sheet->prefersGrabberVisible());
    EXPECT_FALSE(sheet->selectedDetentIdentifier());
    EXPECT_FALSE(sheet->largestUndimmedDetentIdentifier());
    EXPECT_TRUE(sheet->detents().empty());
}

TEST_F(SheetPresentationTest, DetentValuesOnA390By844Phone)
{
    // Medium resolves to half the maximum, 787 / 2 = 393.5, and large to all of it. A custom value
    // is clamped to 0...787: -5, NaN and -inf give 0, while 1000 and inf give 787.
    const Context context(kMaximum);
    EXPECT_EQ(kMaximum, 787);
    EXPECT_EQ(Detent::mediumDetent()->resolvedValueInContext(context), 393.5);
    EXPECT_EQ(Detent::largeDetent()->resolvedValueInContext(context), 787);
    EXPECT_EQ(Detent::mediumDetent()->identifier(), UISheetPresentationControllerDetentIdentifierMedium);
    EXPECT_EQ(Detent::largeDetent()->identifier(), UISheetPresentationControllerDetentIdentifierLarge);
    EXPECT_TRUE(Detent::largeDetent()->isEqual(*Detent::largeDetent()));
    EXPECT_FALSE(Detent::largeDetent()->isEqual(*Detent::mediumDetent()));
    auto custom = Detent::customDetentWithIdentifier(UISheetPresentationControllerDetentIdentifierLarge, [](const Context&) { return 1.0; });
    EXPECT_FALSE(custom->isEqual(*Detent::largeDetent())) << "a custom detent is only itself";

    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double returned;
        double resolved;
    } cases[] = { { 300, 300 }, { 0, 0 }, { -5, 0 }, { 1000, 787 }, { std::nan(""), 0 }, { inf, 787 }, { -inf, 0 } };
    for (const auto& [returned, resolved] : cases) {
        auto detent = Detent::customDetentWithIdentifier("d", [returned](const Context& c) {
            EXPECT_EQ(c.maximumDetentValue(), 787);
            return returned;
        });
        EXPECT_EQ(detent->resolvedValueInContext(context), resolved) << returned;
        sheet->setDetents({ detent });
        // animateChanges with no block still re-resolves the detents, so currentHeight follows the
        // new detent although the sheet is not presented.
        sheet->animateChanges(nullptr);
        EXPECT_EQ(sheet->currentHeight(), resolved) << returned;
    }
}

TEST_F(SheetPresentationTest, APageSheetRestsAtTheBottomAtItsSelectedDetent)
{
    sheet->animateChanges([&] {
        sheet->setDetents({ counted("small", 200), Detent::largeDetent() });
        sheet->setSelectedDetentIdentifier("small");
    });
    EXPECT_EQ(resolutions, Log { "small" }) << "resolved against the key window before presentation";
    EXPECT_EQ(sheet->currentHeight(), 200);
    EXPECT_EQ(sheetController->view()->frame(), UIScreen::mainScreen()->bounds()) << "not laid out before presentation";

    present();
    EXPECT_EQ(resolutions, (Log { "small", "small" }));
    EXPECT_EQ(log, (Log { "sheet viewWillAppear", "sheet viewDidAppear" })) << "the presenter gets no disappearance";
    EXPECT_EQ(root->view()->window(), window);
    // Resting at the bottom at 200 points: y = 844 - 200 = 644, at the full window width.
    EXPECT_EQ(sheetController->view()->frame(), CGRectMake(0, 644, 390, 200));
    EXPECT_EQ(sheetController->view()->layer()->cornerRadius(), UISheetPresentationController::kDefaultCornerRadius);
    EXPECT_TRUE(sheetController->view()->clipsToBounds());
    EXPECT_TRUE(sheet->dimsBackground()) << "no largest undimmed detent: dimmed everywhere";
    ASSERT_TRUE(sheet->dimmingView());
    EXPECT_FALSE(sheet->dimmingView()->isHidden());
    EXPECT_EQ(sheet->dimmingView()->superview(), window);

    sheet->animateChanges([&] {
        sheet->setPreferredCornerRadius(21);
        sheet->setSelectedDetentIdentifier(UISheetPresentationControllerDetentIdentifierLarge);
        sheet->setLargestUndimmedDetentIdentifier(UISheetPresentationControllerDetentIdentifierLarge);
    });
    EXPECT_EQ(resolutions.size(), 3u);
    // Large fills the maximum, 787 points from y 57; the one custom detent is resolved once more.
    EXPECT_EQ(sheetController->view()->frame(), CGRectMake(0, 57, 390, 787));
    EXPECT_EQ(sheetController->view()->layer()->cornerRadius(), 21);
    EXPECT_FALSE(sheet->dimsBackground());
    EXPECT_TRUE(sheet->dimmingView()->isHidden());

    window->setFrame(CGRectMake(0, 0, 844, 390)); // turned to landscape
    window->layoutIfNeeded();
    EXPECT_EQ(resolutions.size(), 4u) << "a container size change lays the sheet out";
    // In landscape the large height becomes 390 - 47 - kTopGap = 333 and the top stays at 390 -
    // 333 = 57. The second layoutIfNeeded, with no size change, resolves nothing.
    EXPECT_EQ(sheetController->view()->frame(), CGRectMake(0, 57, 844, 333));
    window->layoutIfNeeded();
    EXPECT_EQ(resolutions.size(), 4u);

    log.clear();
    root->dismissViewControllerAnimated(true);
    env.advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(log, (Log { "sheet viewWillDisappear", "sheet viewDidDisappear" }));
    EXPECT_EQ(sheet->dimmingView()->superview(), nullptr);
    // Dismissal takes the dimming view out of the window but keeps the controller's sheet object.
    EXPECT_EQ(sheetController->sheetPresentationController(), sheet);
}

TEST_F(SheetPresentationTest, SelectionRules)
{
    // Cleared or unknown selection: the smallest detent; a shared identifier: the first.
    const struct {
        const char* what;
        std::optional<std::string> selected;
        double height;
    } cases[] = {
        { "cleared", std::nullopt, 100 },
        { "unknown", "nothing", 100 },
        { "shared", "twice", 500 },
        { "large", UISheetPresentationControllerDetentIdentifierLarge, 787 },
    };
    present();
    for (const auto& [what, selected, height] : cases) {
        sheet->animateChanges([&] {
            // These resolve to 500, 787, 100 and 300. The smallest is low at 100, and of the two
            // twice detents the first in the list, 500, wins over 300.
            sheet->setDetents({ counted("twice", 500), Detent::largeDetent(), counted("low", 100), counted("twice", 300) });
            sheet->setSelectedDetentIdentifier(selected);
        });
        EXPECT_EQ(sheet->currentHeight(), height) << what;
        EXPECT_EQ(sheetController->view()->frame().size.height, height) << what;
    }
    sheet->animateChanges([&] { sheet->setDetents({}); });
    EXPECT_EQ(sheet->currentHeight(), 787) << "no detents: large";
}

TEST_F(SheetPresentationTest, DimmingFollowsTheLargestUndimmedDetent)
{
    present();
    const struct {
        std::optional<std::string> undimmed;
        std::string selected;
        bool dims;
    } cases[] = {
        { std::nullopt, "low", true },
        { "low", "low", false },
        { "low", "high", true },
        { "high", "high", false },
        { UISheetPresentationControllerDetentIdentifierLarge, "high", false },
        { UISheetPresentationControllerDetentIdentifierMedium, "high", true },
        { "unknown", "high", false },
    };
    // Low resolves to 100 and high to 600. The background dims when the selected detent is higher
    // than the largest undimmed one; medium and large count as 393.5 and 787 even though neither
    // is in the list. With no identifier everything dims, while an identifier matching no detent
    // dims nothing.
    for (const auto& [undimmed, selected, dims] : cases) {
        sheet->animateChanges([&] {
            sheet->setDetents({ counted("low", 100), counted("high", 600) });
            sheet->setSelectedDetentIdentifier(selected);
            sheet->setLargestUndimmedDetentIdentifier(undimmed);
        });
        EXPECT_EQ(sheet->dimsBackground(), dims) << undimmed.value_or("none") << " at " << selected;
        // The dimming view is hidden exactly when the background is not dimmed.
        EXPECT_EQ(sheet->dimmingView()->isHidden(), !dims);
    }
}

TEST_F(SheetPresentationTest, TheUserDragsAndSwipes)
{
    auto delegate = std::make_shared<SheetDelegate>();
    sheet->setDelegate(delegate);
    // A drag before presentation changes nothing and reaches no delegate.
    sheet->simulateUserDragToDetent("low");
    EXPECT_TRUE(delegate->selections.empty()) << "not presented";

    sheet->setDetents({ counted("low", 100), counted("high", 600) });
    present();
    resolutions.clear();
    sheet->simulateUserDragToDetent("high");
    // A drag to an identifier no detent has is ignored, so only high reaches the delegate.
    sheet->simulateUserDragToDetent("elsewhere");
    EXPECT_EQ(delegate->selections, Log { "high" });
    EXPECT_EQ(resolutions, (Log { "low", "high" })) << "a drag lays the sheet out";
    // 600 points tall at the bottom: y = 844 - 600 = 244.
    EXPECT_EQ(sheetController->view()->frame(), CGRectMake(0, 244, 390, 600));

    log.clear();
    // While modal in presentation, a swipe down dismisses nothing and logs no disappearance.
    sheetController->setModalInPresentation(true);
    sheet->simulateUserSwipeDown();
    env.advance(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root->presentedViewController(), sheetController);

    sheetController->setModalInPresentation(false);
    sheet->simulateUserSwipeDown();
    env.advance(1);
    EXPECT_EQ(log, (Log { "sheet viewWillDisappear", "sheet viewDidDisappear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);

    delegate.reset();
    present();
    sheet->simulateUserDragToDetent("low"); // the delegate is held weakly
    EXPECT_EQ(sheetController->view()->frame().size.height, 100);
}

TEST_F(SheetPresentationTest, ARefusedPresentationShowsNothing)
{
    auto other = UIViewController::create();
    present();
    bool completed = false;
    testing::internal::CaptureStderr();
    // The root is already presenting the sheet, and offWindow's view is in no window. Both
    // requests only print a warning to stderr, and neither completion runs even after the queue
    // drains.
    root->presentViewController(other, false, [&] { completed = true; });
    auto offWindow = UIViewController::create();
    offWindow->presentViewController(UIViewController::create(), false, [&] { completed = true; });
    const auto warnings = testing::internal::GetCapturedStderr();
    env.runUntilIdle();
    EXPECT_FALSE(completed);
    EXPECT_NE(warnings.find("which is already presenting"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("not in the window hierarchy"), std::string::npos) << warnings;
    // A refused controller never has its view loaded.
    EXPECT_FALSE(other->isViewLoaded());
}

TEST(VisualEffectViewTest, BlurStylesDrawATintOfTheirFamily)
{
    TestEnvironment env;
    const auto light = UIVisualEffectView::tintForStyle(UIBlurEffectStyle::Light);
    const auto dark = UIVisualEffectView::tintForStyle(UIBlurEffectStyle::Dark);
    EXPECT_NE(light, dark);
    // raw pins each style's numeric value; darkInLight and darkInDark say whether the dark tint is
    // expected under the light and the dark appearance.
    const struct {
        UIBlurEffectStyle style;
        long raw;
        bool darkInLight;
        bool darkInDark;
    } cases[] = {
        { UIBlurEffectStyle::ExtraLight, 0, false, false },
        { UIBlurEffectStyle::Light, 1, false, false },
        { UIBlurEffectStyle::Dark, 2, true, true },
        { UIBlurEffectStyle::Regular, 4, false, true },
        { UIBlurEffectStyle::Prominent, 5, false, true },
        { UIBlurEffectStyle::SystemMaterial, 8, false, true },
        { UIBlurEffectStyle::SystemChromeMaterialLight, 15, false, false },
        { UIBlurEffectStyle::SystemUltraThinMaterialDark, 16, true, true },
        { UIBlurEffectStyle::SystemMaterialDark, 18, true, true },
    };
    for (const auto& [style, raw, darkInLight, darkInDark] : cases) {
        EXPECT_EQ(static_cast<long>(style), raw);
        Settings::shared().appearance = "light";
        auto view = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(style));
        EXPECT_EQ(view->backgroundColor(), darkInLight ? dark : light) << raw;
        Settings::shared().appearance = "dark";
        // Setting the effect again takes the tint under the current appearance. Regular, Prominent
        // and SystemMaterial follow it, Dark-named styles stay dark in both, and the Light-named
        // ones stay light.
        view->setEffect(UIBlurEffect::effectWithStyle(style));
        EXPECT_EQ(view->backgroundColor(), darkInDark ? dark : light) << raw;
    }
    auto view = UIVisualEffectView::create();
    EXPECT_FALSE(view->backgroundColor());
    view->setEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark));
    // Setting no effect removes the tint again.
    view->setEffect(std::nullopt);
    EXPECT_FALSE(view->backgroundColor());
}
