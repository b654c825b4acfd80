/*
 * Tests DrawerpadViewController on its own, with no JavaScript. The tests cover how one size value
 * becomes a detent, how a size list becomes detents with a selection and a completion call,
 * dimming, blur-tint lookup, keyboard adjustment of detents, width reports and closing on an
 * outside tap. Each test gets a fresh controller with a RecordingDelegate, and the delegate's log
 * shows the order of callbacks. Cases inside one test reuse that controller and set
 * Settings::shared().osVersion first, because detent building branches on the OS version.
 */
#include "drawerpad/DrawerpadViewController.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Context = UISheetPresentationControllerDetentResolutionContext;
// Identifiers of the two system detents, compared against what the controller builds.
constexpr const char* kMedium = UISheetPresentationControllerDetentIdentifierMedium;
constexpr const char* kLarge = UISheetPresentationControllerDetentIdentifierLarge;

// Turns each delegate callback into one log string, truncating widths and heights to whole
// numbers, so a test can compare order and values in one vector.
class RecordingDelegate : public DrawerpadViewControllerDelegate {
public:
    void sheetWillAppear() override { log.push_back("willAppear"); }
    void sheetDidDisappear() override { log.push_back("didDisappear"); }
    void sheetSizeDidChange(const SizeInfo& size) override { log.push_back("size " + std::to_string(size.index)); }
    void sheetWidthDidChange(double width) override { log.push_back("width " + std::to_string(static_cast<int>(width))); }
    void keyboardWillAppear(double height) override { log.push_back("keyboard " + std::to_string(static_cast<int>(height))); }
    void keyboardWillDisappear() override { log.push_back("keyboard down"); }
    std::vector<std::string> log;
};

class DrawerpadControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A new controller per test keeps configuration, detents and observers from leaking
        // between tests.
        controller = DrawerpadViewController::create();
        delegate = std::make_shared<RecordingDelegate>();
        controller->setDelegate(delegate);
    }

    // The sheet's detent identifiers in order, with duplicates kept.
    std::vector<std::string> identifiers(const UISheetPresentationController& sheet)
    {
        std::vector<std::string> result;
        for (const auto& detent : sheet.detents())
            result.push_back(detent->identifier());
        return result;
    }

    // Drives simulated time, so transitions and taps complete only when a test advances it.
    TestEnvironment env;
    std::shared_ptr<DrawerpadViewController> controller;
    std::shared_ptr<RecordingDelegate> delegate;
};

} // namespace

// Each case builds one detent from one size value. On 16.0 a valid size gives a custom detent
// whose resolver takes the smaller of the value and the context maximum, and then the cap. On
// 15.1, and for any unparsable value, a system detent is used and the fallback height is recorded
// instead.
TEST_F(DrawerpadControllerTest, DetentResolution)
{
    // The controller's view is 844 points high: fallbacks record 422 or 844.
    struct Case {
        const char* what;
        const char* os;
        Value size;
        // Only used by "auto": its detent resolves to this value, capped by maxHeight (500 capped
        // at 450 gives 450).
        double contentAndFooter;
        std::optional<double> maxHeight;
        // The maximum detent value handed to the resolver. It limits every custom result: 300 with
        // a maximum of 200 gives 200, and Infinity with 700 gives 700.
        double maximum;
        std::string identifier; // of the detent made
        std::optional<double> resolved; // iOS 16: what the resolver gives
        // Every identifier-to-height pair the record callback received during makeDetent. The
        // exact map equality also checks that nothing else was recorded.
        std::map<std::string, double> recorded;
    };
    // Used for the "infinity" case, whose identifier prints as custom-Infinity.
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "number", "16.0", Value(300), 0, std::nullopt, 700, "custom-300", 300, { { "custom-300", 300 } } },
        { "number capped", "16.0", Value(300), 0, 250.0, 700, "custom-300", 250, { { "custom-300", 250 } } },
        { "number on a small screen", "16.0", Value(300), 0, std::nullopt, 200, "custom-300", 200, { { "custom-300", 200 } } },
        { "fraction", "16.0", Value(300.5), 0, std::nullopt, 700, "custom-300.5", 300.5, { { "custom-300.5", 300.5 } } },
        { "negative number", "16.0", Value(-50), 0, std::nullopt, 700, "custom--50", 0, { { "custom--50", 0 } } },
        { "NaN", "16.0", Value(std::nan("")), 0, std::nullopt, 700, "custom-NaN", 0, { { "custom-NaN", 0 } } },
        { "infinity", "16.0", Value(inf), 0, std::nullopt, 700, "custom-Infinity", 700, { { "custom-Infinity", 700 } } },
        { "negative cap", "16.0", Value(300), 0, -20.0, 700, "custom-300", 0, { { "custom-300", 0 } } },
        { "percent", "16.0", Value("50%"), 0, std::nullopt, 700, "custom-50%", 350, { { "custom-50%", 350 } } },
        { "percent capped", "16.0", Value("50%"), 0, 300.0, 700, "custom-50%", 300, { { "custom-50%", 300 } } },
        { "percent without sign", "16.0", Value("50"), 0, std::nullopt, 700, "custom-50", 350, { { "custom-50", 350 } } },
        { "300 percent", "16.0", Value("300"), 0, std::nullopt, 700, "custom-300", 700, { { "custom-300", 700 } } },
        { "negative percent", "16.0", Value("-10%"), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom--10%", 422 } } },
        { "words", "16.0", Value("abc"), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-abc", 422 } } },
        { "case matters", "16.0", Value("Large"), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-Large", 422 } } },
        { "auto", "16.0", Value("auto"), 500, std::nullopt, 700, "custom-auto", 500, { { "custom-auto", 500 } } },
        { "auto capped", "16.0", Value("auto"), 500, 450.0, 700, "custom-auto", 450, { { "custom-auto", 450 } } },
        { "auto empty", "16.0", Value("auto"), 0, std::nullopt, 700, "custom-auto", 0, { { "custom-auto", 0 } } },
        { "small", "16.0", Value("small"), 0, std::nullopt, 800, "small", 200, { { "small", 200 } } },
        { "small capped", "16.0", Value("small"), 0, 150.0, 800, "small", 150, { { "small", 150 } } },
        { "large capped", "16.0", Value("large"), 0, 500.0, 780, kLarge, 500, { { kLarge, 500 } } },
        { "large", "16.0", Value("large"), 0, std::nullopt, 780, kLarge, 780, { { kLarge, 780 } } },
        { "medium", "16.0", Value("medium"), 0, std::nullopt, 780, kMedium, 390, { { kMedium, 390 } } },
        { "null", "16.0", Value(nullptr), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-null", 422 } } },
        { "dictionary", "16.0", Value(Value::Dictionary {}), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-{}", 422 } } },
        { "number on 15", "15.1", Value(300), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-300", 422 } } },
        { "large on 15", "15.1", Value("large"), 0, std::nullopt, 700, kLarge, std::nullopt, { { kLarge, 844 } } },
        { "medium on 15", "15.1", Value("medium"), 0, std::nullopt, 700, kMedium, std::nullopt, { { kMedium, 422 } } },
        { "small on 15", "15.1", Value("small"), 0, std::nullopt, 700, kMedium, std::nullopt, { { "small", 422 } } },
        { "auto on 15", "15.1", Value("auto"), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-auto", 422 } } },
        { "null on 15", "15.1", Value(nullptr), 0, std::nullopt, 700, kMedium, std::nullopt, { { "custom-null", 422 } } },
    };
    // The controller is shared by all cases; only the OS version changes between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::shared().osVersion = c.os;
        std::map<std::string, double> recorded;
        // The callback is the controller's only report of the height the detent stands for, and
        // this lambda collects it per identifier.
        auto detent = controller->makeDetent(c.size, c.contentAndFooter, c.maxHeight, [&](const std::string& identifier, double height) {
            recorded[identifier] = height;
        });
        EXPECT_EQ(detent->identifier(), c.identifier);
        // Cases without a resolved value have no custom resolver to call.
        if (c.resolved) {
            // Worked examples from the table: "50%" and the bare string "50" both give 350 against
            // 700; the string "300" is 300 percent, 2100, limited to 700; the number 300 with a
            // cap of 250 gives 250; a negative cap gives 0.
            EXPECT_EQ(detent->resolvedValueInContext(Context(c.maximum)), *c.resolved);
        }
        EXPECT_EQ(recorded, c.recorded);
    }
}

// configureDetents builds one detent per configured size, selects the one at the index, keeps the
// sheet edge-attached in compact height, and reports an index and height through the completion.
// On 16.0, index 1 of [300, large] reports 787 as the large height. On 15.1 every custom entry
// becomes medium, and index 0 of [300, large] reports the view's 844.
TEST_F(DrawerpadControllerTest, ConfigureDetentsSelectsAndCompletes)
{
    struct Case {
        const char* os;
        Value::Array sizes;
        int index;
        std::vector<std::string> detents;
        std::string selected;
        // The index and height passed to the completion.
        SizeInfo completed;
    };
    const Case cases[] = {
        { "16.0", { Value(300), Value("large") }, 0, { "custom-300", kLarge }, "custom-300", { 0, 300 } },
        { "16.0", { Value(300), Value("large") }, 1, { "custom-300", kLarge }, kLarge, { 1, 787 } },
        { "16.0", { Value("medium"), Value("large") }, 5, { kMedium, kLarge }, kMedium, { 0, 393.5 } },
        { "16.0", { Value("small"), Value("large") }, 5, { "small", kLarge }, kMedium, { 5, 844 } },
        { "16.0", { Value("small"), Value("large") }, -1, { "small", kLarge }, kMedium, { -1, 844 } },
        { "16.0", { Value(300), Value(300) }, 1, { "custom-300", "custom-300" }, "custom-300", { 1, 300 } },
        { "15.1", { Value(300), Value("large") }, 0, { kMedium, kLarge }, kMedium, { 0, 844 } },
        { "15.1", { Value(300), Value("large") }, 1, { kMedium, kLarge }, kLarge, { 1, 844 } },
        { "15.1", { Value("medium"), Value("large") }, 0, { kMedium, kLarge }, kMedium, { 0, 422 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " index " + std::to_string(c.index));
        Settings::shared().osVersion = c.os;
        // Sizes are written straight into the configuration before each call, as the view's props
        // would set them.
        controller->configuration().sizes = c.sizes;
        std::optional<SizeInfo> completed;
        // completed stays empty if the completion is never called, so the optional comparison also
        // checks that it was called.
        controller->configureDetents(c.index, [&](const SizeInfo& size) { completed = size; });
        auto sheet = controller->sheetPresentationController();
        EXPECT_EQ(identifiers(*sheet), c.detents);
        EXPECT_EQ(sheet->selectedDetentIdentifier(), c.selected);
        EXPECT_TRUE(sheet->prefersEdgeAttachedInCompactHeight());
        EXPECT_EQ(completed, c.completed);
    }

    // With a full-screen style there is no sheet controller. The completion is expected at once,
    // with the requested index and the view's own height.
    controller->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    std::optional<SizeInfo> completed;
    controller->configureDetents(1, [&](const SizeInfo& size) { completed = size; });
    EXPECT_EQ(completed, (SizeInfo { 1, 844 })) << "no sheet: at once, with the view height";
}

// Which detent stays undimmed for [300, large]. On 16.0, dimmedIndex 0 dims all, 1 leaves
// custom-300 undimmed, and an index past the end, negative or absent undims up to large. dimmed
// false undims up to large whatever the index. The 15.1 rows differ because 300 becomes medium.
TEST_F(DrawerpadControllerTest, Dimming)
{
    struct Case {
        const char* os;
        bool dimmed;
        std::optional<int> dimmedIndex;
        std::optional<std::string> undimmed;
    };
    const Case cases[] = {
        { "16.0", true, 0, std::nullopt },
        { "16.0", true, 1, "custom-300" },
        { "16.0", true, 2, kLarge },
        { "16.0", true, 3, kLarge },
        { "16.0", true, -1, kLarge },
        { "16.0", true, std::nullopt, kLarge },
        { "16.0", false, 0, kLarge },
        { "16.0", false, 1, kLarge },
        { "15.1", true, 0, std::nullopt },
        { "15.1", true, 1, kLarge },
        { "15.1", false, 0, kLarge },
    };
    for (const auto& c : cases) {
        // -99 marks an absent dimmedIndex in the trace label.
        SCOPED_TRACE(std::string(c.os) + (c.dimmed ? " dimmed " : " undimmed ") + std::to_string(c.dimmedIndex.value_or(-99)));
        Settings::shared().osVersion = c.os;
        controller->configuration().sizes = { Value(300), Value("large") };
        controller->configuration().dimmed = c.dimmed;
        controller->configuration().dimmedIndex = c.dimmedIndex;
        // A null completion is accepted when only the resulting sheet state matters.
        controller->configureDetents(0, nullptr);
        auto sheet = controller->sheetPresentationController();
        EXPECT_EQ(sheet->largestUndimmedDetentIdentifier(), c.undimmed);
    }
}

// Maps blur-tint names to raw style values. "default" matches "regular", and an unknown name, an
// empty name or a name in the wrong letter case gets the same value as "light". The blur view must
// be the first subview, fill the bounds and start with no effect.
TEST_F(DrawerpadControllerTest, BlurTints)
{
    const std::pair<const char*, long> cases[] = {
        { "default", 4 }, { "extraLight", 0 }, { "light", 1 }, { "regular", 4 }, { "dark", 2 }, { "prominent", 5 },
        { "systemUltraThinMaterial", 6 }, { "systemThinMaterial", 7 }, { "systemMaterial", 8 }, { "systemThickMaterial", 9 },
        { "systemChromeMaterial", 10 }, { "systemUltraThinMaterialLight", 11 }, { "systemThinMaterialLight", 12 },
        { "systemMaterialLight", 13 }, { "systemThickMaterialLight", 14 }, { "systemChromeMaterialLight", 15 },
        { "systemUltraThinMaterialDark", 16 }, { "systemThinMaterialDark", 17 }, { "systemMaterialDark", 18 },
        { "systemThickMaterialDark", 19 }, { "systemChromeMaterialDark", 20 }, { "Dark", 1 }, { "", 1 }, { "SYSTEMMATERIAL", 1 },
    };
    // The raw numbers are compared as the table gives them, one per name.
    for (const auto& [name, raw] : cases)
        EXPECT_EQ(static_cast<long>(DrawerpadViewController::tintBlurStyle(name)), raw) << name;

    // Loading the view creates the blur view.
    auto view = controller->view();
    ASSERT_FALSE(view->subviews().empty());
    EXPECT_EQ(view->subviews().front(), controller->blurView()) << "behind everything";
    EXPECT_EQ(controller->blurView()->frame(), view->bounds());
    EXPECT_EQ(static_cast<unsigned>(view->autoresizingMask()), 18u);
    EXPECT_EQ(static_cast<unsigned>(controller->blurView()->autoresizingMask()), 18u);
    EXPECT_FALSE(controller->blurView()->effect());
}

// The controller observes keyboard notifications only after its view loads. On show, number
// entries are rebuilt lowered, the selection is cleared and the delegate gets the keyboard height.
// On hide, the entries are rebuilt from the configuration with the cap applied again, and the
// current selection is kept.
TEST_F(DrawerpadControllerTest, KeyboardAdaptsAndRestoresDetents)
{
    controller->configuration().sizes = { Value(300), Value("large") };
    controller->configuration().maxHeight = 250;
    auto& center = NSNotificationCenter::defaultCenter();
    // Posted before the view exists; the empty log shows no observer is registered yet.
    center.post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336)));
    EXPECT_TRUE(delegate->log.empty()) << "the view has not loaded: not yet observing";

    // Loading the view starts the keyboard observation.
    controller->view();
    controller->configureDetents(1, nullptr);
    auto sheet = controller->sheetPresentationController();
    // Clears anything logged during configuration so only keyboard callbacks are compared.
    delegate->log.clear();
    center.post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336)));
    EXPECT_EQ(identifiers(*sheet), (std::vector<std::string> { "custom-100", kLarge }));
    EXPECT_EQ(sheet->selectedDetentIdentifier(), std::nullopt);
    // detentValues keeps the index and height behind each built identifier.
    EXPECT_EQ(controller->detentValues().at("custom-100"), (SizeInfo { 0, 100 }));
    EXPECT_EQ(delegate->log, std::vector<std::string> { "keyboard 336" });

    // A notification whose user info lacks the end frame must not log or change detents.
    center.post(UIKeyboardWillShowNotification, nullptr, Value(Value::Dictionary {}));
    EXPECT_EQ(delegate->log.size(), 1u) << "no end frame: ignored";

    sheet->setSelectedDetentIdentifier(kLarge);
    center.post(UIKeyboardWillHideNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 844, 390, 336)));
    EXPECT_EQ(identifiers(*sheet), (std::vector<std::string> { "custom-300", kLarge }));
    EXPECT_EQ(sheet->selectedDetentIdentifier(), kLarge) << "the selection stays";
    // The restored number detent keeps its identifier from the size, 300, but its value is the
    // cap, 250.
    EXPECT_EQ(controller->detentValues().at("custom-300"), (SizeInfo { 0, 250 }));
    EXPECT_EQ(delegate->log.back(), "keyboard down");

    // A number entry lowered below 0 stays at 0.
    controller->configuration().sizes = { Value(150) };
    center.post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336)));
    EXPECT_EQ(identifiers(*sheet), std::vector<std::string> { "custom-0" });
    EXPECT_EQ(controller->detentValues().at("custom-0"), (SizeInfo { 0, 0 }));
}

// The width is reported on the first layout and afterwards only when it differs from the last
// report, so a relayout at the same width logs nothing.
TEST_F(DrawerpadControllerTest, ReportsWidthOnFirstLayoutAndOnChange)
{
    auto view = controller->view();
    view->layoutIfNeeded();
    EXPECT_EQ(delegate->log, std::vector<std::string> { "width 390" });
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(delegate->log.size(), 1u);
    // A landscape frame makes the width 844, which is logged as a second entry.
    view->setFrame(CGRectMake(0, 0, 844, 390));
    view->layoutIfNeeded();
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "width 390", "width 844" }));
}

// Presents the controller from a window's root and taps twice, on the sheet and above it. Only an
// undimmed sheet closes on the outside tap. In both cases the one tap recogniser on the
// presenter's view must be gone once the sheet is down, including after a programmatic dismissal.
TEST_F(DrawerpadControllerTest, TapOutsideClosesOnlyAnUndimmedSheet)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto root = UIViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    controller->configuration().sizes = { Value(300) };
    for (bool dimmed : { true, false }) {
        SCOPED_TRACE(dimmed);
        controller->configuration().dimmed = dimmed;
        controller->configureDetents(0, nullptr);
        // configureDetents runs before presenting so the sheet comes up at 300 points.
        root->presentViewController(controller, true);
        env.advance(UIViewController::kTransitionDuration);
        ASSERT_EQ(root->view()->gestureRecognizers().size(), 1u);
        // The recogniser must let touches reach the views below.
        EXPECT_FALSE(controller->tapGestureRecognizer()->cancelsTouchesInView());
        // With a 300-point sheet on an 844-point window, y 700 falls inside the sheet and must not
        // close it.
        window->simulateTap(CGPointMake(200, 700)); // on the sheet
        env.advance(1);
        EXPECT_EQ(root->presentedViewController(), controller);
        window->simulateTap(CGPointMake(200, 100));
        env.advance(1);
        // Only the undimmed pass has closed the sheet by now.
        EXPECT_EQ(root->presentedViewController() == nullptr, !dimmed);
        if (dimmed) {
            // The dimmed sheet is still up, so it is dismissed here to check that the recogniser
            // is removed on this path too.
            root->dismissViewControllerAnimated(false);
            env.runUntilIdle();
        }
        EXPECT_TRUE(root->view()->gestureRecognizers().empty()) << "removed from the view it was added to";
    }
}
