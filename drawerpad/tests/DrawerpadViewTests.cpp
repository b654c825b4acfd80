#include "drawerpad/DrawerpadView.h"

#include "framework/tests/RootScreenFixture.h"
#include "framework/ScrollComponentView.h"
#include "framework/TouchHandler.h"
#include "framework/UIManager.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"

#include <string>

namespace {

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
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.events = [];
            globalThis.record = (name) => (e) => events.push(e.index === undefined ? name : name + " " + e.index + " " + e.value);
            globalThis.mount = (props, children = 2) => {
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
                host.views.insertChild(root, sheet, 0);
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

    std::shared_ptr<DrawerpadView> mount(const std::string& props, int children = 2)
    {
        const auto tag = run("mount(" + props + ", " + std::to_string(children) + ")");
        return std::dynamic_pointer_cast<DrawerpadView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    std::shared_ptr<UIView> tagged(const std::string& name)
    {
        return bridge->uiManager()->viewForReactTag(static_cast<int>(bridge->evaluate("tags." + name).asNumber()));
    }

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

    run("call('present', tags.sheet, 0)");
    EXPECT_TRUE(sheet->isPresented());
    EXPECT_EQ(events(), Events {});
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "present 0 300", "present resolved" }));
    EXPECT_EQ(controller->view()->frame(), CGRectMake(0, 544, 390, 300));
    EXPECT_EQ(sheet->containerView()->frame(), CGRectMake(0, 0, 390, 300)) << "the JavaScript layout follows the sheet";

    run("call('present', tags.sheet, 1)");
    EXPECT_EQ(events(), (Events { "size 1 787", "present resolved" }));
    run("call('present', tags.sheet, 1)");
    EXPECT_EQ(events(), Events { "present resolved" }) << "same index: no size change";
    EXPECT_EQ(sheet->activeIndex(), 1);

    // The user drags it back down.
    controller->sheetPresentationController()->simulateUserDragToDetent("custom-300");
    EXPECT_EQ(events(), Events { "size 0 300" });

    run("call('dismiss', tags.sheet)");
    env.advance(kTransition);
    EXPECT_EQ(events(), (Events { "dismiss", "dismiss resolved" }));
    EXPECT_FALSE(sheet->isPresented());
    EXPECT_EQ(sheet->activeIndex(), std::nullopt);
    run("call('dismiss', tags.sheet)");
    EXPECT_EQ(events(), Events { "dismiss resolved" }) << "not presented: at once";
}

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
    )");
    EXPECT_EQ(events(), (Events {
                            "mount",
                            "present threw TypeError: argument 1 of DrawerpadView.present must be a number, not null",
                            "present rejected Error: Size at 3 is not configured.",
                            "present rejected Error: Size at -1 is not configured.",
                            "present rejected Error: No DrawerpadView has the tag 99999.",
                            "dismiss rejected Error: No DrawerpadView has the tag 1.5.",
                            "enableRefreshControl rejected Error: No DrawerpadView has the tag " + std::to_string(static_cast<int>(bridge->evaluate("tags.content").asNumber())) + ".",
                        }));

    // Out of any window: no owning controller.
    run("host.views.removeChild(root, tags.sheet); call('present', tags.sheet, 0)");
    EXPECT_EQ(events(), Events { "present rejected Error: No view controller of the UI framework is present to present the sheet from." });
}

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

    window->setRootViewController(UIViewController::create()); // the screen leaves the window
    run("call('present', tags.sheet, 0)");
    EXPECT_EQ(events(), Events { "present rejected Error: The sheet cannot be presented: its view controller's view is not in a window." });
    EXPECT_FALSE(sheet->isPresented());
    run("call('dismiss', tags.sheet)");
    EXPECT_EQ(events(), Events { "dismiss resolved" });
}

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
    env.advance(2 * kTransition);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "a sheet whose view is gone goes down once up";
    EXPECT_EQ(events(), (Events { "dismiss resolved", "present resolved" }));
    EXPECT_TRUE(weakSheet.expired());
}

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
    EXPECT_EQ(sheet->viewController()->view()->constraints().size(), 7u) << "container 4, footer 3 (its height is its own)";
}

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
        run("host.views.update(tags.sheet, { cornerRadius: " + std::to_string(radius) + " }); host.views.update(tags.sheet, { footerHeight: " + std::to_string(radius) + " })");
        content->superview()->layoutIfNeeded();
        SCOPED_TRACE(radius);
        EXPECT_EQ(scroll->frame(), radius == 21 ? CGRectMake(0, 40, 390, 647) : CGRectMake(0, 40, 390, 747));
        EXPECT_EQ(content->constraints().size(), held) << "replaced, not piled up";
        EXPECT_EQ(sheet->viewController()->view()->layer()->cornerRadius(), radius);
    }
    EXPECT_TRUE(sheet->contentScrollViewDefaultBottomConstraint()->isActive());
}

TEST_F(DrawerpadViewTest, FooterHeight)
{
    auto sheet = mount("{ footerHeight: 120 }");
    auto footer = tagged("footer");
    auto container = sheet->containerView();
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
    EXPECT_EQ(sheet->viewController()->view()->frame().size.height, 300) << "detents for [300, large], none selected: the smallest";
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
    EXPECT_TRUE(outside->translatesAutoresizingMaskIntoConstraints());
    run("host.views.update(tags.sheet, { scrollableHandle: tags.content })");
    EXPECT_EQ(sheet->contentScrollView(), nullptr) << "not a scroll-view component";
    run("call('enableRefreshControl', tags.sheet); call('disableRefreshControl', tags.sheet)");
    EXPECT_EQ(events(), (Events { "mount", "present 0 393.5", "present resolved", "enableRefreshControl resolved", "disableRefreshControl resolved" }));
}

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

    run("host.views.update(tags.sheet, { contentHeight: 10, cornerRadius: NaN, initialIndex: NaN, dimmedIndex: Infinity })");
    EXPECT_EQ(controller->configuration().contentHeight, 0);
    EXPECT_EQ(controller->configuration().cornerRadius, std::nullopt);
    EXPECT_EQ(controller->configuration().dimmedIndex, std::numeric_limits<int>::max());
}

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

TEST_F(DrawerpadViewTest, ThePresentedSheetIsDrawn)
{
    window->setBackgroundColor(UIColor::whiteColor());
    run("globalThis.page = host.views.create('View', { backgroundColor: 'red' }); host.views.insertChild(root, page, 0); host.views.setFrame(page, 0, 0, 390, 844)");
    mount("{ sizes: [300], blurTint: 'dark', dimmed: false }");
    run("call('present', tags.sheet, 0)");
    env.advance(1);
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
