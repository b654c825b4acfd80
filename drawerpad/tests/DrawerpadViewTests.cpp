/*
 * Integration tests that drive DrawerpadView only through JavaScript, much as an app would: they
 * create and nest views, update props and call the module's promise methods. The record helper
 * writes each event and each promise settlement into one JavaScript array, and events() drains it
 * after the environment runs idle, so every check sees the order of callbacks and settlements.
 * Simulated time controls transitions and keyboard animations. Derived fixtures add a page text
 * input for real keyboard cases, and an outer sheet presenting an inner one.
 */
#include "drawerpad/DrawerpadView.h"

#include "framework/tests/RootScreenFixture.h"
#include "framework/ScrollComponentView.h"
#include "framework/TextInputComponentView.h"
#include "framework/TouchHandler.h"
#include "framework/UIManager.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"

#include <functional>
#include <string>

namespace {

// One presentation or dismissal transition; advancing by it finishes an animated change.
constexpr double kTransition = UIViewController::kTransitionDuration;

// A 390 x 844 key window. JavaScript's `mount(props)` places a sheet view in
// the root view around a container with content (holding a scroll view) and
// a footer (holding one view), and records events and settlements in `events`.
class DrawerpadViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        // record formats an event as "name index value" when it carries an index, else just its
        // name. call turns each promise outcome, or a synchronous throw, into one string in the
        // same array, which is how the tests see the order of settlements against events.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.events = [];
            globalThis.record = (name) => (e) => events.push(e.index === undefined ? name : name + " " + e.index + " " + e.value);
            globalThis.mount = (props, children = 2, parent = root) => {
                const sheet = host.views.create("DrawerpadView", Object.assign({
                    onMount: record("mount"), onPresent: record("present"),
                    onDismiss: record("dismiss"), onSizeChange: record("size"),
                }, props));
                const container = host.views.create("View", {});
                const content = host.views.create("View", {});
                const scroll = host.views.create("ScrollView", {});
                const footer = host.views.create("View", {});
                const button = host.views.create("View", { backgroundColor: "blue" });
                host.views.insertChild(content, scroll, 0);
                host.views.insertChild(footer, button, 0);
                host.views.setFrame(content, 0, 0, 390, 500);
                host.views.setFrame(footer, 0, 500, 390, 80);
                host.views.setFrame(button, 0, 0, 390, 80);
                host.views.insertChild(container, content, 0);
                if (children > 1)
                    host.views.insertChild(container, footer, 1);
                host.views.update(sheet, { scrollableHandle: scroll });
                host.views.insertChild(sheet, container, 0);
                host.views.insertChild(parent, sheet, 0);
                globalThis.tags = { sheet, container, content, scroll, footer };
                return sheet;
            };
            globalThis.call = (method, ...args) => {
                try {
                    host.modules.DrawerpadView[method](...args).then(
                        () => events.push(method + " resolved"),
                        (e) => events.push(method + " rejected " + e.code + ": " + e.message));
                } catch (e) {
                    events.push(method + " threw " + e.name + ": " + e.message);
                }
            };
        )");
    }

    // Mounts through the JavaScript helper and returns the native sheet view for that tag.
    std::shared_ptr<DrawerpadView> mount(const std::string& props, int children = 2)
    {
        const auto tag = run("mount(" + props + ", " + std::to_string(children) + ")");
        return std::dynamic_pointer_cast<DrawerpadView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    // Looks up the native view behind a tag saved in tags by the last mount.
    std::shared_ptr<UIView> tagged(const std::string& name)
    {
        return bridge->uiManager()->viewForReactTag(static_cast<int>(bridge->evaluate("tags." + name).asNumber()));
    }

    // Runs the environment idle first so queued settlements and events land, then clears the
    // array, so each call returns only what happened since the previous one.
    std::vector<std::string> events()
    {
        env.runUntilIdle();
        std::vector<std::string> result;
        const auto recorded = bridge->evaluate("events");
        for (const auto& event : recorded.asArray())
            result.push_back(event.asString());
        bridge->evaluate("events = []");
        return result;
    }

    using Events = std::vector<std::string>;
};

} // namespace

// The full JavaScript cycle. mount fires once. The container moves into the controller's view,
// contentHeight is 500 less the window's 34-point bottom inset, and the sheet only becomes
// presented on the call.
TEST_F(DrawerpadViewTest, MountsPresentsAndDismissesFromJavaScript)
{
    auto sheet = mount("{ sizes: [300, 'large'] }");
    EXPECT_EQ(events(), Events { "mount" });
    auto controller = sheet->viewController();
    EXPECT_EQ(sheet->containerView()->superview(), controller->view()) << "the container moved into the sheet";
    EXPECT_EQ(sheet->contentView(), tagged("content"));
    EXPECT_EQ(sheet->footerView(), tagged("footer"));
    EXPECT_EQ(sheet->touchHandler()->attachedView(), sheet->containerView());
    EXPECT_EQ(controller->configuration().contentHeight, 500 - 34) << "less the key window's bottom inset";
    EXPECT_EQ(controller->configuration().footerHeight, 80);
    EXPECT_FALSE(sheet->isPresented());

    // The present call marks the sheet presented at once, but its event and promise wait for the
    // transition to end.
    run("call('present', tags.sheet, 0)");
    EXPECT_TRUE(sheet->isPresented());
    EXPECT_EQ(events(), Events {});
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "present 0 300", "present resolved" }));
    // 844 - 300 = 544: the sheet sits at the bottom of the window with its 300-point detent.
    EXPECT_EQ(controller->view()->frame(), CGRectMake(0, 544, 390, 300));
    EXPECT_EQ(sheet->containerView()->frame(), CGRectMake(0, 0, 390, 300)) << "the JavaScript layout follows the sheet";

    run("call('present', tags.sheet, 1)");
    // Presenting an already presented sheet at a new index reports a size change instead of
    // another present event.
    EXPECT_EQ(events(), (Events { "size 1 787", "present resolved" }));
    run("call('present', tags.sheet, 1)");
    EXPECT_EQ(events(), Events { "present resolved" }) << "same index: no size change";
    EXPECT_EQ(sheet->activeIndex(), 1);

    // The user drags it back down.
    controller->sheetPresentationController()->simulateUserDragToDetent("custom-300");
    // A user drag is reported like a JavaScript index change, with the index and height of the
    // detent reached.
    EXPECT_EQ(events(), Events { "size 0 300" });

    run("call('dismiss', tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "dismiss", "dismiss resolved" }));
    EXPECT_FALSE(sheet->isPresented());
    EXPECT_EQ(sheet->activeIndex(), std::nullopt);
    // Dismissing a sheet that is not presented resolves at once, with no dismiss event.
    run("call('dismiss', tags.sheet)");
    EXPECT_EQ(events(), Events { "dismiss resolved" }) << "not presented: at once";
}

// On 15.1 the custom 300 becomes the system medium detent. The present event reports the 844 view
// height and the frame shows medium at 393.5, and index 1 then reports 393.5 as well.
TEST_F(DrawerpadViewTest, OnIOS15OnlyMediumAndLargeReportTheirHeights)
{
    Settings::shared().osVersion = "15.1";
    auto sheet = mount("{ sizes: [300, 'large'] }");
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "mount", "present 0 844", "present resolved" })) << "the view height, never the custom value";
    EXPECT_EQ(sheet->viewController()->view()->frame().size.height, 393.5) << "the system medium detent";
    run("call('present', tags.sheet, 1)");
    EXPECT_EQ(events(), (Events { "size 1 393.5", "present resolved" }));
}

// With five sizes only three are kept, so index 3 is already out of range. The null tag throws
// synchronously, so its entry comes before every rejection even though it was the sixth call.
// Every other bad tag fails the lookup, and the content view's real tag fails the type check.
TEST_F(DrawerpadViewTest, MethodsRejectWhatTheyCannotDo)
{
    mount("{ sizes: [1, 2, 3, 4, 5] }");
    run(R"(
        call('present', tags.sheet, 3);
        call('present', tags.sheet, -1);
        call('present', 99999, 0);
        call('dismiss', 1.5);
        call('enableRefreshControl', tags.content);
        call('present', null, 0);
        call('dismiss', 1234567);
        call('dismiss', 1e6);
        call('dismiss', NaN);
        call('dismiss', -0);
        call('dismiss', 1.5e-7);
    )");
    EXPECT_EQ(events(), (Events {
                            "mount",
                            "present threw TypeError: argument 1 of DrawerpadView.present must be a number, not null",
                            "present rejected Error: Size at 3 is not configured.",
                            "present rejected Error: Size at -1 is not configured.",
                            "present rejected Error: No DrawerpadView has the tag 99999.",
                            "dismiss rejected Error: No DrawerpadView has the tag 1.5.",
                            "enableRefreshControl rejected Error: No DrawerpadView has the tag " + std::to_string(static_cast<int>(bridge->evaluate("tags.content").asNumber())) + ".",
                            "dismiss rejected Error: No DrawerpadView has the tag 1234567.",
                            "dismiss rejected Error: No DrawerpadView has the tag 1000000.",
                            "dismiss rejected Error: No DrawerpadView has the tag NaN.",
                            "dismiss rejected Error: No DrawerpadView has the tag 0.",
                            "dismiss rejected Error: No DrawerpadView has the tag 1.5e-7.",
                        }));

    // Out of any window: no owning controller.
    run("host.views.removeChild(root, tags.sheet); call('present', tags.sheet, 0)");
    EXPECT_EQ(events(), Events { "present rejected Error: No view controller of the UI framework is present to present the sheet from." });
}

// Presentation is refused in two ways: the screen is already presenting another controller, or its
// view has left the window. Either way the promise is rejected and the sheet stays down, and a
// later dismiss resolves at once.
TEST_F(DrawerpadViewTest, ARefusedPresentationRejectsAndLeavesTheSheetDown)
{
    auto sheet = mount("{}");
    auto other = UIViewController::create();
    screen->presentViewController(other, false);
    env.runUntilIdle();
    run("call('present', tags.sheet, 0)");
    EXPECT_EQ(events(), (Events { "mount", "present rejected Error: The sheet cannot be presented: its view controller already presents another view controller." }));
    EXPECT_FALSE(sheet->isPresented());
    screen->dismissViewControllerAnimated(false);
    env.runUntilIdle();

    // Replacing the root takes the screen's view out of the window while the sheet still belongs
    // to it.
    window->setRootViewController(UIViewController::create()); // the screen leaves the window
    run("call('present', tags.sheet, 0)");
    EXPECT_EQ(events(), Events { "present rejected Error: The sheet cannot be presented: its view controller's view is not in a window." });
    EXPECT_FALSE(sheet->isPresented());
    run("call('dismiss', tags.sheet)");
    EXPECT_EQ(events(), Events { "dismiss resolved" });
}

// Calls that overlap transitions still settle each promise. Two dismissals asked for
// mid-presentation wait and then run; a present during the dismissal is rejected; and all three
// dismiss promises resolve when it ends.
TEST_F(DrawerpadViewTest, DismissalsDuringTransitionsAllSettle)
{
    auto sheet = mount("{}");
    events();
    run("call('present', tags.sheet, 0); call('dismiss', tags.sheet); call('dismiss', tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "present 0 393.5", "present resolved" }));
    EXPECT_TRUE(sheet->viewController()->isBeingDismissed()) << "the dismissal asked for mid-presentation runs now";
    run("call('present', tags.sheet, 0); call('dismiss', tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "present rejected Error: The sheet is being dismissed; present it again once it has disappeared.",
                            "dismiss", "dismiss resolved", "dismiss resolved", "dismiss resolved" }));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Dropped while coming up, and not dismissible by the user.
    run("host.views.update(tags.sheet, { dismissible: false }); call('present', tags.sheet, 0); call('dismiss', tags.sheet); host.views.drop(tags.sheet)");
    std::weak_ptr<DrawerpadView> weakSheet = sheet;
    sheet.reset();
    // Two transitions are needed: one to finish coming up and one to go down.
    env.advance(2 * kTransition);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "a sheet whose view is gone goes down once up";
    EXPECT_EQ(events(), (Events { "dismiss resolved", "present resolved" }));
    EXPECT_TRUE(weakSheet.expired());
}

// Dropping a presented sheet dismisses it even when dismissible is false, and lets its controller
// be freed.
TEST_F(DrawerpadViewTest, DroppingAPresentedSheetDismissesIt)
{
    auto sheet = mount("{ dismissible: false }");
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    std::weak_ptr<DrawerpadViewController> controller = sheet->viewController();
    sheet.reset();
    run("host.views.drop(tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(controller.expired());
}

// initialIndex presents straight after mount without a promise, so only the present event follows.
// An out-of-range initialIndex (4 with one size) fails silently and leaves the sheet down.
TEST_F(DrawerpadViewTest, InitialIndexPresentsAtOnceWithoutAPromise)
{
    auto sheet = mount("{ sizes: ['medium', 'large'], initialIndex: 1 }");
    EXPECT_TRUE(sheet->isPresented());
    EXPECT_EQ(events(), Events { "mount" });
    env.advance(kTransition);
    EXPECT_EQ(events(), Events { "present 1 787" });

    auto quiet = mount("{ sizes: ['medium'], initialIndex: 4 }");
    env.advance(kTransition);
    EXPECT_EQ(events(), Events { "mount" }) << "a failing initial presentation is silent";
    EXPECT_FALSE(quiet->isPresented());
}

// mount fires only once the container has a second child (the footer) and the sheet is in a
// window. Removing the container clears the references to the content and container, and putting
// it back sets everything up again and fires mount again.
TEST_F(DrawerpadViewTest, SetUpWaitsForTheFooter)
{
    auto sheet = mount("{}", 1);
    EXPECT_EQ(events(), Events {});
    EXPECT_EQ(sheet->contentView(), nullptr);
    run("host.views.removeChild(root, tags.sheet); host.views.insertChild(tags.container, tags.footer, 1)");
    EXPECT_EQ(events(), Events {}) << "and for a window";
    run("host.views.insertChild(root, tags.sheet, 0)");
    EXPECT_EQ(events(), Events { "mount" });
    EXPECT_EQ(sheet->footerView(), tagged("footer"));

    // Taken out and put back: set up again, with fresh constraints.
    run("host.views.removeChild(tags.sheet, tags.container)");
    EXPECT_EQ(sheet->containerView(), nullptr);
    EXPECT_EQ(sheet->contentView(), nullptr);
    run("host.views.insertChild(tags.sheet, tags.container, 0)");
    EXPECT_EQ(events(), Events { "mount" });
    // The count shows the old constraints were removed and not added to on the new set-up.
    EXPECT_EQ(sheet->viewController()->view()->constraints().size(), 7u) << "container 4, footer 3 (its height is its own)";
}

// The scroll view's frame depends on the corner radius. With radius 21 it starts 40 points down
// and is 787 - 140 = 647 tall; with 21.5 it is 747 tall. Every change replaces the content's
// constraints and leaves their count unchanged.
TEST_F(DrawerpadViewTest, ScrollViewLayoutFollowsTheCornerRadius)
{
    auto sheet = mount("{ sizes: ['large'], cornerRadius: 21 }");
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    auto scroll = tagged("scroll");
    auto content = tagged("content");
    content->superview()->layoutIfNeeded();
    EXPECT_EQ(sheet->viewController()->sheetPresentationController()->preferredCornerRadius(), 21);
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 40, 390, 787 - 140));

    const size_t held = content->constraints().size();
    for (double radius : { 21.5, 21.0, 21.5 }) {
        // footerHeight is updated with the same value to show a footer change does not alter the
        // scroll frame set by the radius.
        run("host.views.update(tags.sheet, { cornerRadius: " + std::to_string(radius) + " }); host.views.update(tags.sheet, { footerHeight: " + std::to_string(radius) + " })");
        content->superview()->layoutIfNeeded();
        SCOPED_TRACE(radius);
        EXPECT_EQ(scroll->frame(), radius == 21 ? CGRectMake(0, 40, 390, 647) : CGRectMake(0, 40, 390, 747));
        EXPECT_EQ(content->constraints().size(), held) << "replaced, not piled up";
        EXPECT_EQ(sheet->viewController()->view()->layer()->cornerRadius(), radius);
    }
    // Without a keyboard the scroll view keeps its default bottom constraint.
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
}

// At set-up the footer height comes from the footer's measured 80 points, not the 120 prop; later
// prop updates set it. A footer with no subviews counts as 0 tall and goes behind the content. A
// negative height becomes 0.
TEST_F(DrawerpadViewTest, FooterHeight)
{
    auto sheet = mount("{ footerHeight: 120 }");
    auto footer = tagged("footer");
    auto container = sheet->containerView();
    // The prop given at mount is replaced by the measurement taken at set-up.
    EXPECT_EQ(sheet->footerViewHeightConstraint()->constant(), 80) << "measured at set-up";
    run("host.views.update(tags.sheet, { footerHeight: 120 })");
    EXPECT_EQ(sheet->footerViewHeightConstraint()->constant(), 120);
    EXPECT_EQ(container->subviews().back(), footer) << "in front";

    // A footer without subviews has height 0 and goes behind the content.
    run(R"(
        const bare = host.views.create("View", {});
        host.views.removeChild(tags.container, tags.footer);
        host.views.insertChild(tags.container, bare, 1);
        host.views.removeChild(tags.sheet, tags.container);
        host.views.insertChild(tags.sheet, tags.container, 0);
        host.views.update(tags.sheet, { footerHeight: 60 });
    )");
    EXPECT_EQ(sheet->footerViewHeightConstraint()->constant(), 0);
    EXPECT_EQ(container->subviews().front(), sheet->footerView());

    run("host.views.update(tags.sheet, { footerHeight: -5 }); call('refreshFooterHeight', tags.sheet)");
    EXPECT_EQ(sheet->viewController()->configuration().footerHeight, 0) << "never below 0";
    EXPECT_EQ(events().back(), "refreshFooterHeight resolved");
}

// When the keyboard shows, the footer's bottom moves up 336 points, the scroll view scrolls once
// to y 160, and its keyboard bottom constraint replaces the default one. Hiding the keyboard
// restores both, and a second show does not scroll again. The keyboard never reports a size
// change.
TEST_F(DrawerpadViewTest, KeyboardLiftsFooterAndScrollsOnce)
{
    auto sheet = mount("{ sizes: [500, 'large'] }");
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    auto inner = std::dynamic_pointer_cast<ScrollComponentView>(tagged("scroll"))->scrollView();
    auto& center = NSNotificationCenter::defaultCenter();
    const auto keyboard = UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336));
    center.post(UIKeyboardWillShowNotification, nullptr, keyboard);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), -336);
    EXPECT_EQ(inner->contentOffset().y, 160);
    EXPECT_TRUE(sheet->contentScrollViewKeyboardBottomConstraint()->isActive());
    EXPECT_FALSE(sheet->contentScrollViewDefaultBottomConstraint()->isActive()) << "the keyboard constraint wins";
    env.advance(DrawerpadView::kKeyboardAnimationDuration);
    auto footer = sheet->footerView();
    // The keyboard rebuilds the detents without a selection, so the smallest, 300, is used.
    EXPECT_EQ(sheet->viewController()->view()->frame().size.height, 300) << "detents for [300, large], none selected: the smallest";
    // 300 - 336 = -36: the footer's bottom edge stands on the keyboard's top.
    EXPECT_EQ(footer->frame().origin.y + footer->frame().size.height, 300 - 336);

    // A footer change while the keyboard shows keeps one bottom for the scroll view.
    run("host.views.update(tags.sheet, { footerHeight: 90 })");
    EXPECT_FALSE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
    EXPECT_TRUE(sheet->contentScrollViewKeyboardBottomConstraint()->isActive());

    center.post(UIKeyboardWillHideNotification, nullptr, keyboard);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), 0);
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
    EXPECT_FALSE(sheet->contentScrollViewKeyboardBottomConstraint()->isActive());
    center.post(UIKeyboardWillShowNotification, nullptr, keyboard);
    EXPECT_EQ(inner->contentOffset().y, 160) << "once in the life of the view";
    EXPECT_EQ(events(), (Events { "mount", "present 1 787", "present resolved" })) << "the keyboard reports no size change";
}

// A scrollableHandle that points outside the sheet's content is not constrained or moved by the
// keyboard. A handle to a non-scroll view leaves contentScrollView null, and the refresh-control
// methods still resolve.
TEST_F(DrawerpadViewTest, AScrollViewOutsideTheContentIsLeftAlone)
{
    run(R"(
        globalThis.outside = host.views.create("ScrollView", {});
        host.views.insertChild(root, outside, 0);
        host.views.setFrame(outside, 0, 0, 100, 100);
    )");
    auto sheet = mount("{}");
    run("host.views.update(tags.sheet, { scrollableHandle: outside }); call('present', tags.sheet, 0)");
    env.advance(kTransition);
    NSNotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336)));
    auto outside = bridge->uiManager()->viewForReactTag(static_cast<int>(bridge->evaluate("outside").asNumber()));
    EXPECT_EQ(outside->frame(), CGRectMake(0, 0, 100, 100));
    // Still laid out by frame, so no constraint was added to it.
    EXPECT_TRUE(outside->translatesAutoresizingMaskIntoConstraints());
    run("host.views.update(tags.sheet, { scrollableHandle: tags.content })");
    EXPECT_EQ(sheet->contentScrollView(), nullptr) << "not a scroll-view component";
    run("call('enableRefreshControl', tags.sheet); call('disableRefreshControl', tags.sheet)");
    EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "present resolved", "enableRefreshControl resolved", "disableRefreshControl resolved" }));
}

// Props reach a sheet that is already up, and each update is checked through the current height.
// Five sizes are cut to three, so large at index 1 is capped at 600 by maxHeight. A negative cap
// gives 0; a null or huge cap gives the full 787; empty sizes keep 787; [100, 200] at index 1
// gives 200.
TEST_F(DrawerpadViewTest, PropsReachTheLiveSheet)
{
    auto sheet = mount("{ sizes: [300, 'large', 'small', 'auto', '50%'], maxHeight: 600, dimmedIndex: 2, grabber: false, blurTint: 'systemMaterialDark' }");
    auto controller = sheet->viewController();
    EXPECT_EQ(controller->configuration().sizes.size(), 3u);
    EXPECT_EQ(controller->blurView()->effect(), UIBlurEffect::effectWithStyle(UIBlurEffectStyle::SystemMaterialDark));
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    auto sheetController = controller->sheetPresentationController();
    EXPECT_EQ(sheetController->currentHeight(), 600);
    EXPECT_FALSE(sheetController->prefersGrabberVisible());
    EXPECT_EQ(sheetController->largestUndimmedDetentIdentifier(), UISheetPresentationControllerDetentIdentifierLarge);

    const struct {
        const char* props;
        double height;
    } cases[] = {
        { "{ maxHeight: 500 }", 500 },
        { "{ maxHeight: -40 }", 0 },
        { "{ maxHeight: null }", 787 },
        { "{ maxHeight: 1e300 }", 787 },
        { "{ sizes: [] }", 787 },
        { "{ sizes: [100, 200] }", 200 },
        { "{ dimmed: false, grabber: true, blurTint: null }", 200 },
    };
    for (const auto& [props, height] : cases) {
        run(std::string("host.views.update(tags.sheet, ") + props + ")");
        EXPECT_EQ(sheetController->currentHeight(), height) << props;
    }
    EXPECT_EQ(sheetController->largestUndimmedDetentIdentifier(), "custom-200") << "undimmed: up to the last detent";

    // An unchanged cap is not applied again; the same sizes are.
    run("host.views.update(tags.sheet, { maxHeight: 700 })");
    const auto built = sheetController->detents().front();
    run("host.views.update(tags.sheet, { maxHeight: 700 })");
    EXPECT_EQ(sheetController->detents().front(), built);
    run("host.views.update(tags.sheet, { sizes: [100, 200] })");
    EXPECT_NE(sheetController->detents().front(), built);
    EXPECT_TRUE(sheetController->prefersGrabberVisible());
    EXPECT_FALSE(controller->blurView()->effect());

    // contentHeight 10 less the 34-point inset falls below 0 and stays at 0. A NaN radius becomes
    // absent, and an infinite dimmedIndex is held at the int maximum.
    run("host.views.update(tags.sheet, { contentHeight: 10, cornerRadius: NaN, initialIndex: NaN, dimmedIndex: Infinity })");
    EXPECT_EQ(controller->configuration().contentHeight, 0);
    EXPECT_EQ(controller->configuration().cornerRadius, std::nullopt);
    EXPECT_EQ(controller->configuration().dimmedIndex, std::numeric_limits<int>::max());
}

// Three times, the user swipes the sheet away and JavaScript presents it again. Each time there is
// exactly one outside-tap recogniser while the sheet is up and none after the swipe, and each
// swipe is reported as a dismiss. After dismissible false, a swipe leaves the sheet up.
TEST_F(DrawerpadViewTest, TheUserSwipesItAwayAndJavaScriptBringsItBack)
{
    auto sheet = mount("{}");
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(screen->view()->gestureRecognizers().size(), 1u) << "one outside-tap recogniser";
        sheet->viewController()->sheetPresentationController()->simulateUserSwipeDown();
        env.advance(kTransition);
        EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
        run("call('present', tags.sheet, 0)");
        env.advance(kTransition);
    }
    EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "present resolved", "dismiss", "present 0 393.5", "present resolved", "dismiss",
                            "present 0 393.5", "present resolved", "dismiss", "present 0 393.5", "present resolved" }));

    run("host.views.update(tags.sheet, { dismissible: false })");
    sheet->viewController()->sheetPresentationController()->simulateUserSwipeDown();
    env.advance(kTransition);
    EXPECT_TRUE(sheet->isPresented());
}

// Renders the window into a bitmap. Above the undimmed sheet the red page shows unchanged, the
// dark blur darkens the page behind the sheet, and the footer's blue button is drawn near the
// bottom.
TEST_F(DrawerpadViewTest, ThePresentedSheetIsDrawn)
{
    window->setBackgroundColor(UIColor::whiteColor());
    run("globalThis.page = host.views.create('View', { backgroundColor: 'red' }); host.views.insertChild(root, page, 0); host.views.setFrame(page, 0, 0, 390, 844)");
    mount("{ sizes: [300], blurTint: 'dark', dimmed: false }");
    run("call('present', tags.sheet, 0)");
    // One second is enough for the transition to finish before rendering.
    env.advance(1);
    // A scale of 1 makes pixel coordinates equal points.
    auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
    window->layer()->renderInContext(*context);
    auto image = context->makeImage();
    const auto above = image->colorAt(200, 100);
    const auto blur = image->colorAt(200, 560);
    const auto button = image->colorAt(200, 835);
    EXPECT_GT(above.red, 0.9) << "the page, undimmed";
    EXPECT_LT(blur.red, 0.5) << "the dark blur covers the page";
    EXPECT_GT(button.blue, 0.9) << "the footer's button";
}

// A sheet presented once and dismissed keeps its sheet controller. Changing dimmed while the sheet
// is down only updates the configuration; the change reaches the sheet controller at the next
// present call, before the transition.
TEST_F(DrawerpadViewTest, DimmedOnASheetNotPresentedIsOnlyStored)
{
    auto sheet = mount("{ sizes: [300, 'large'] }");
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    run("call('dismiss', tags.sheet)");
    env.advance(kTransition);
    auto sheetController = sheet->viewController()->sheetPresentationController();
    ASSERT_TRUE(sheetController) << "kept from the last presentation";
    EXPECT_EQ(sheetController->largestUndimmedDetentIdentifier(), std::nullopt);

    run("host.views.update(tags.sheet, { dimmed: false })");
    EXPECT_FALSE(sheet->viewController()->configuration().dimmed);
    EXPECT_EQ(sheetController->largestUndimmedDetentIdentifier(), std::nullopt) << "not applied while down";
    run("call('present', tags.sheet, 0)");
    EXPECT_EQ(sheetController->largestUndimmedDetentIdentifier(), UISheetPresentationControllerDetentIdentifierLarge) << "applied at the presentation";
}

namespace {

// The height of the keyboard frames posted in these tests, from y 508 to the 844-point bottom.
constexpr double kKeyboardHeight = 336;

// A sheet whose content and footer JavaScript takes away, puts back,
// replaces and reorders, with a text input on the page that brings the
// keyboard up. A constraint between views without a common ancestor would
// end the program, so getting through each sequence is half the check.
class DrawerpadChildrenTest : public DrawerpadViewTest {
protected:
    // Adds a text input on the page to raise a real keyboard, and makeFooter, which builds a
    // 60-point footer with a green button to swap in.
    void SetUp() override
    {
        DrawerpadViewTest::SetUp();
        run(R"(
            globalThis.input = host.views.create("SinglelineTextInputView", {});
            host.views.insertChild(root, input, 0);
            host.views.setFrame(input, 0, 0, 200, 40);
            globalThis.makeFooter = () => {
                const footer = host.views.create("View", {});
                const button = host.views.create("View", { backgroundColor: "green" });
                host.views.insertChild(footer, button, 0);
                host.views.setFrame(footer, 0, 0, 390, 60);
                host.views.setFrame(button, 0, 0, 390, 60);
                return footer;
            };
        )");
    }

    // Focuses or unfocuses the page's input and waits out the keyboard animation, so the sheet's
    // constraints have settled.
    void setKeyboard(bool up)
    {
        auto input = std::dynamic_pointer_cast<TextInputComponentView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("input").asNumber())));
        if (up)
            input->backedTextInputView()->becomeFirstResponder();
        else
            input->backedTextInputView()->resignFirstResponder();
        env.advance(DrawerpadView::kKeyboardAnimationDuration);
    }

    // The footer stands on the keyboard and the scroll view ends 40 points below the footer's top.
    void expectLiftedFooter(const std::shared_ptr<DrawerpadView>& sheet, const std::shared_ptr<UIView>& footer)
    {
        ASSERT_EQ(sheet->footerView(), footer);
        auto controllerView = sheet->viewController()->view();
        // Constraint changes take effect only after layout, so the frame is read after
        // layoutIfNeeded.
        controllerView->layoutIfNeeded();
        const auto frame = footer->convertRect(footer->bounds(), controllerView);
        EXPECT_EQ(frame.origin.y + frame.size.height, controllerView->bounds().size.height - kKeyboardHeight);
        const auto& keyboardBottom = sheet->contentScrollViewKeyboardBottomConstraint();
        ASSERT_TRUE(keyboardBottom);
        EXPECT_TRUE(keyboardBottom->isActive());
        EXPECT_EQ(keyboardBottom->secondItem(), footer);
    }

    // Container 4, footer 3, nothing left of an earlier footer.
    void expectSheetConstraints(const std::shared_ptr<DrawerpadView>& sheet)
    {
        // Seven constraints means only the current footer's are present.
        EXPECT_EQ(sheet->viewController()->view()->constraints().size(), 7u);
    }
};

} // namespace

// With the footer removed, the keyboard has no footer to lift and the scroll view keeps its
// default bottom constraint. A footer put back while the keyboard is up is measured again, stands
// on the keyboard, and mount fires again at the same index.
TEST_F(DrawerpadChildrenTest, ARemovedFooterIsAbsentUntilOneComesBack)
{
    auto sheet = mount("{ sizes: [500, 'large'] }");
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    run("host.views.removeChild(tags.container, tags.footer)");
    setKeyboard(true);
    EXPECT_EQ(sheet->footerView(), nullptr);
    EXPECT_EQ(sheet->footerViewBottomConstraint(), nullptr);
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive()) << "the scroll view keeps its bottom";
    EXPECT_EQ(sheet->viewController()->view()->constraints().size(), 4u) << "the container's only";

    // The footerHeight prop of 70 is set first and is replaced by the 80-point measurement at
    // set-up.
    run("host.views.update(tags.sheet, { footerHeight: 70 }); host.views.insertChild(tags.container, tags.footer, 1)");
    env.runUntilIdle();
    expectLiftedFooter(sheet, tagged("footer"));
    expectSheetConstraints(sheet);
    EXPECT_EQ(sheet->footerViewHeightConstraint()->constant(), 80) << "measured afresh";

    setKeyboard(false);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), 0);
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
    EXPECT_EQ(events(), (Events { "mount", "present 1 787", "present resolved", "mount" })) << "set up again, where it stood";
    EXPECT_EQ(sheet->activeIndex(), 1);
}

// With the content removed, there is no scroll constraint, but footer-height updates still apply.
// Dismissing and presenting again works without content, and the footer still rises with the
// keyboard. Putting the content back in front of the footer sets up again with the keyboard up.
TEST_F(DrawerpadChildrenTest, ARemovedContentIsAbsentAcrossPresentations)
{
    auto sheet = mount("{}");
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    run("host.views.removeChild(tags.container, tags.content); host.views.update(tags.sheet, { footerHeight: 123 })");
    env.runUntilIdle();
    EXPECT_EQ(sheet->contentView(), nullptr);
    EXPECT_EQ(sheet->contentScrollViewDefaultBottomConstraint(), nullptr);
    EXPECT_EQ(sheet->footerViewHeightConstraint()->constant(), 123);

    run("call('dismiss', tags.sheet)");
    env.advance(kTransition);
    run("call('present', tags.sheet, 0)");
    env.advance(kTransition);
    setKeyboard(true);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), -kKeyboardHeight);
    EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "present resolved", "dismiss", "dismiss resolved", "present 0 393.5", "present resolved" }));

    // Back as the footer's sibling, before it: content again, with the keyboard still up.
    run("host.views.insertChild(tags.container, tags.content, 0)");
    env.runUntilIdle();
    EXPECT_EQ(sheet->contentView(), tagged("content"));
    expectLiftedFooter(sheet, tagged("footer"));
    EXPECT_EQ(events(), Events { "mount" });
}

// After an initialIndex presentation and a dismissal, a new footer inserted before the old one
// comes out becomes the footer without presenting again. When content and footer trade places, the
// sheet follows the new order: the scroll view is no longer in the content, so it has no keyboard
// constraint.
TEST_F(DrawerpadChildrenTest, ARenderThatReplacesOrReordersChildrenSetsUpAgain)
{
    auto sheet = mount("{ initialIndex: 0 }");
    env.advance(kTransition);
    run("call('dismiss', tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "dismiss", "dismiss resolved" }));

    // A new footer goes in before the old one comes out; then the page's text input takes focus.
    run("globalThis.fresh = makeFooter(); host.views.insertChild(tags.container, fresh, 1); host.views.removeChild(tags.container, tags.footer)");
    env.runUntilIdle();
    auto fresh = bridge->uiManager()->viewForReactTag(static_cast<int>(run("fresh").asNumber()));
    EXPECT_EQ(sheet->footerView(), fresh);
    EXPECT_EQ(sheet->viewController()->configuration().footerHeight, 60);
    EXPECT_FALSE(sheet->isPresented()) << "no second initial presentation";
    setKeyboard(true);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), -kKeyboardHeight);
    EXPECT_EQ(sheet->contentScrollViewKeyboardBottomConstraint()->secondItem(), fresh);
    expectSheetConstraints(sheet);

    // Content and footer change places.
    run("host.views.removeChild(tags.container, fresh); host.views.insertChild(tags.container, fresh, 0)");
    env.runUntilIdle();
    EXPECT_EQ(sheet->contentView(), fresh);
    // Whatever now stands second is treated as the footer.
    EXPECT_EQ(sheet->footerView(), tagged("content"));
    EXPECT_EQ(sheet->contentScrollViewKeyboardBottomConstraint(), nullptr) << "the scroll view is no longer in the content";
    expectSheetConstraints(sheet);
    setKeyboard(false);
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "mount", "mount", "present 1 787", "present resolved" }));
}

// Swapping footers while the keyboard shows puts each new footer on the keyboard, with no
// constraints left from the old one. The scroll view ends kKeyboardScrollGap below the footer's
// top, and hiding the keyboard restores the default bottom.
TEST_F(DrawerpadChildrenTest, AFooterSwappedWhileTheKeyboardShowsStandsOnIt)
{
    auto sheet = mount("{ sizes: [500, 'large'] }");
    run("call('present', tags.sheet, 1)");
    env.advance(kTransition);
    setKeyboard(true);
    expectLiftedFooter(sheet, tagged("footer"));

    for (int round = 0; round < 2; ++round) {
        run("globalThis.fresh = makeFooter(); host.views.removeChild(tags.container, tags.footer); host.views.insertChild(tags.container, fresh, 1); tags.footer = fresh");
        // Shorter than the keyboard animation; the new footer must be placed without waiting for
        // it.
        env.advance(0.02);
        SCOPED_TRACE(round);
        expectLiftedFooter(sheet, tagged("footer"));
        expectSheetConstraints(sheet);
    }
    auto scroll = tagged("scroll");
    auto footer = tagged("footer");
    EXPECT_EQ(scroll->frame().origin.y + scroll->frame().size.height, footer->frame().origin.y + DrawerpadView::kKeyboardScrollGap);

    setKeyboard(false);
    EXPECT_EQ(sheet->footerViewBottomConstraint()->constant(), 0);
    EXPECT_FALSE(sheet->contentScrollViewKeyboardBottomConstraint()->isActive());
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
}

// Removes a child and uses the sheet in the same turn, before any layout. Each use must find the
// missing child and drop it instead of constraining views with no common ancestor. Each pass then
// hides the keyboard and drops the sheet so the next starts clean.
TEST_F(DrawerpadChildrenTest, EveryUseChecksTheChildrenFirst)
{
    // The child goes in the same turn as the use, before any layout could notice.
    const struct {
        const char* child;
        const char* use;
        std::function<void(DrawerpadView&)> action;
    } cases[] = {
        { "footer", "keyboard", [](DrawerpadView&) { NSNotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336))); } },
        { "content", "keyboard", [](DrawerpadView&) { NSNotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336))); } },
        { "content", "footer height", [](DrawerpadView& sheet) { sheet.setFooterHeight(123); } },
        { "content", "refreshed footer height", [](DrawerpadView& sheet) { sheet.footerView()->setFrame(CGRectMake(0, 0, 390, 99)); sheet.refreshFooterHeight(); } },
        { "content", "appearance", [](DrawerpadView& sheet) { sheet.sheetWillAppear(); } },
    };
    for (const auto& [child, use, action] : cases) {
        SCOPED_TRACE(std::string(child) + " gone before the " + use);
        auto sheet = mount("{}");
        events();
        tagged(child)->removeFromSuperview();
        action(*sheet);
        env.runUntilIdle();
        // Only the removed child's reference is checked.
        EXPECT_EQ(std::string(child) == "footer" ? sheet->footerView() : sheet->contentView(), nullptr);
        NSNotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification, nullptr, UIKeyboardUserInfo(CGRectMake(0, 844, 390, 336)));
        run("host.views.drop(tags.sheet)");
    }
}

namespace {

// An outer sheet presents, from its content, an inner one.
class DrawerpadNestedTest : public DrawerpadViewTest {
protected:
    // Mounts a non-dismissible outer sheet and, inside its content, an inner sheet, then presents
    // outer at 0 and inner at 1. The inner sheet's controller is presented by the outer one, and
    // the setup checks the expected event order.
    void SetUp() override
    {
        DrawerpadViewTest::SetUp();
        outer = mount("{ dismissible: false, onPresent: record('outer present'), onDismiss: record('outer dismiss') }");
        run("globalThis.outer = tags");
        inner = mount("{ onPresent: record('inner present'), onDismiss: record('inner dismiss') }", 2, "outer.content");
        run("globalThis.inner = tags; call('present', outer.sheet, 0)");
        env.advance(kTransition);
        run("call('present', inner.sheet, 1)");
        env.advance(kTransition);
        EXPECT_EQ(inner->viewController()->presentingViewController(), outer->viewController());
        EXPECT_EQ(events(), (Events { "mount", "mount", "outer present 0 393.5", "present resolved", "inner present 1 787", "present resolved" }));
    }

    // Like the base mount, but the parent is a JavaScript expression, so the inner sheet can go
    // into the outer sheet's content.
    std::shared_ptr<DrawerpadView> mount(const std::string& props, int children = 2, const std::string& parent = "root")
    {
        const auto tag = run("mount(" + props + ", " + std::to_string(children) + ", " + parent + ")");
        return std::dynamic_pointer_cast<DrawerpadView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    // Any sheet can come up afterwards.
    void expectPresentable()
    {
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        auto later = mount("{}");
        run("call('present', tags.sheet, 0)");
        env.advance(kTransition);
        EXPECT_EQ(screen->presentedViewController(), later->viewController());
        EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "present resolved" }));
    }

    std::shared_ptr<DrawerpadView> outer;
    std::shared_ptr<DrawerpadView> inner;
};

} // namespace

// Dismissing the outer sheet brings the inner one down first, with a single resolution. The outer
// sheet can then be presented again on its own.
TEST_F(DrawerpadNestedTest, DismissingTheOuterSheetTakesDownBoth)
{
    run("call('dismiss', outer.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "inner dismiss", "outer dismiss", "dismiss resolved" }));
    EXPECT_FALSE(outer->isPresented());
    EXPECT_FALSE(inner->isPresented());
    run("call('present', outer.sheet, 0)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "outer present 0 393.5", "present resolved" }));
    run("call('dismiss', outer.sheet)");
    env.advance(kTransition);
    events();
    expectPresentable();
}

// Dropping the outer sheet frees both controllers without events, even though it is not
// dismissible.
TEST_F(DrawerpadNestedTest, DroppingTheOuterSheetTakesDownBothThoughNotDismissible)
{
    std::weak_ptr<DrawerpadViewController> outerController = outer->viewController();
    std::weak_ptr<DrawerpadViewController> innerController = inner->viewController();
    outer.reset();
    inner.reset();
    run("host.views.drop(outer.sheet)");
    env.advance(kTransition);
    EXPECT_TRUE(outerController.expired());
    EXPECT_TRUE(innerController.expired());
    EXPECT_EQ(events(), Events {});
    expectPresentable();
}

// Dropping the inner sheet dismisses only it; the outer stays up and can be dismissed normally.
TEST_F(DrawerpadNestedTest, DroppingTheInnerSheetLeavesTheOuterUp)
{
    run("host.views.drop(inner.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(outer->viewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(outer->isPresented());
    run("call('dismiss', outer.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "outer dismiss", "dismiss resolved" }));
    expectPresentable();
}

// The outer dismissal is asked for while the inner sheet is coming up again. The inner sheet
// finishes coming up, then goes down before the outer, and the 40 steps of 0.02 cover the whole
// sequence.
TEST_F(DrawerpadNestedTest, TheOuterSheetWaitsForTheInnerToFinishComingUp)
{
    run("call('dismiss', inner.sheet)");
    env.advance(kTransition);
    run("call('present', inner.sheet, 0); call('dismiss', outer.sheet)");
    for (int step = 0; step < 40; ++step)
        env.advance(0.02);
    EXPECT_EQ(events(), (Events { "inner dismiss", "dismiss resolved", "inner present 0 393.5", "present resolved", "inner dismiss", "outer dismiss", "dismiss resolved" }));
    expectPresentable();
}
