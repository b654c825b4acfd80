/*
 * Mounts FluidGradientReactView from JavaScript into a key window and checks how its props model,
 * hosted FluidGradientView and timer respond to events. The fixture's mount helper creates the
 * view through host.views, inserts it under the root tag and sets its frame. It then looks the
 * native view up by tag through the UIManager, and findGradient walks the subview tree to reach
 * the gradient inside the hosting controller. Tests change activity, visibility, alpha, window
 * attachment and application background state, advance the virtual clock, and compare the model's
 * speed, the gradient's speed and whether a timer is scheduled. Weak pointers show that unmounting
 * releases the chain and its timer.
 */
#include "Vorn/FluidGradientReactView.h"

#include "framework/tests/RootScreenFixture.h"
#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <functional>
#include <memory>
#include <string>

namespace {

std::shared_ptr<FluidGradientView> findGradient(const std::shared_ptr<UIView>& view)
{
    if (auto gradient = std::dynamic_pointer_cast<FluidGradientView>(view))
        return gradient;
    for (const auto& subview : view->subviews()) {
        if (auto gradient = findGradient(subview))
            return gradient;
    }
    return nullptr;
}

// A 390 x 844 key window whose root screen shows the bundle's root view.
// JavaScript's `mount(props)` places a 390 x 200 gradient at the top of it.
class FluidGradientReactViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        // A fixed seed makes blob placement and move intervals repeat on every run, so timer and
        // layer comparisons are stable.
        SystemRandomNumberGenerator::shared().seed(7);
        // The window is made key and visible before any mount, because the tests expect a mounted
        // view to report a window attachment and start at speed 1.
        window->makeKeyAndVisible();
        // The root tag is stored in JavaScript so mount can insert under it; mount returns the new
        // tag, which the C++ helper keeps in globalThis.tag for later update and drop calls.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.mount = (props) => {
                const tag = host.views.create("FluidGradientReactView", props);
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, 0, 390, 200);
                return tag;
            };
        )");
    }

    std::shared_ptr<FluidGradientReactView> mount(const std::string& props)
    {
        const auto tag = run("globalThis.tag = mount(" + props + ")");
        // The tag arrives from JavaScript as a number and is converted to int for the lookup; the
        // cast gives nullptr if the tag maps to a view of another type.
        return std::dynamic_pointer_cast<FluidGradientReactView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

};

TEST_F(FluidGradientReactViewTest, PlacedWithoutPropsItShowsNothingAndRunsOnceInAWindow)
{
    // Created natively and never placed in a window, to show the defaults before any gating event
    // and the controller chain that creation builds.
    auto view = FluidGradientReactView::create();
    env.runUntilIdle();
    EXPECT_EQ(view->props()->speed, 1) << "until the first event";
    EXPECT_FALSE(view->hasWindowAttachment());
    EXPECT_TRUE(view->props()->blobs.get().empty());
    EXPECT_TRUE(view->props()->highlights.get().empty());

    // The controller chain: native view > controller's view > hosting view > gradient.
    auto controller = view->viewController();
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], controller->view());
    EXPECT_EQ(controller->parentViewController(), nullptr);
    ASSERT_EQ(controller->childViewControllers().size(), 1u);
    auto hosting = controller->childViewControllers()[0];
    EXPECT_EQ(hosting->view()->superview(), controller->view());
    // The hosting view must have a clear background so that it does not cover the gradient it
    // holds.
    EXPECT_EQ(hosting->view()->backgroundColor(), UIColor::clearColor());

    auto mounted = mount("{}");
    auto gradient = findGradient(mounted);
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(mounted->hasWindowAttachment());
    EXPECT_EQ(mounted->props()->speed, 1);
    EXPECT_EQ(gradient->frame(), CGRectMake(0, 0, 390, 200));
    // With empty props there are no blob layers and no timer. The blur sits on the gradient's
    // superview and is the smaller side to the power 0.75: 200^0.75 ≈ 53.2.
    EXPECT_EQ(gradient->baseLayer()->sublayers().size(), 0u);
    EXPECT_EQ(gradient->scheduledTimer(), nullptr) << "no blobs, nothing to move";
    EXPECT_NEAR(gradient->superview()->layer()->blurRadius(), std::pow(200, 0.75), 1e-9);
}

TEST_F(FluidGradientReactViewTest, SpeedFollowsTheGatingAtItsEvents)
{
    // Each case applies one change to a freshly mounted view and gives the speed expected 0.1 s
    // later: 0 means paused, 1 means running.
    struct Case {
        const char* what;
        std::function<void(FluidGradientReactView&)> change;
        double speed;
    };
    // Hiding alone keeps speed 1, but hiding followed by an isActive event gives 0, so visibility
    // and alpha only count when an event re-evaluates the gating. Alpha 0.001 counts as invisible
    // and 0.002 does not.
    const Case cases[] = {
        { "inactive", [](auto& v) { v.setIsActive(false); }, 0 },
        { "active again", [](auto& v) { v.setIsActive(false); v.setIsActive(true); }, 1 },
        { "reset isActive", [](auto& v) { v.setIsActive(false); v.setIsActive(std::nullopt); }, 1 },
        { "out of the window", [](auto& v) { v.removeFromSuperview(); }, 0 },
        { "hidden, then an event", [](auto& v) { v.setHidden(true); v.setIsActive(true); }, 0 },
        { "hidden alone", [](auto& v) { v.setHidden(true); }, 1 },
        { "alpha 0.001", [](auto& v) { v.setAlpha(0.001); v.setIsActive(true); }, 0 },
        { "alpha 0.002", [](auto& v) { v.setAlpha(0.002); v.setIsActive(true); }, 1 },
        { "background", [](auto&) { UIApplication::sharedApplication()->enterBackground(); }, 0 },
        { "background and back", [](auto&) {
             UIApplication::sharedApplication()->enterBackground();
             UIApplication::sharedApplication()->enterForeground();
         }, 1 },
        { "inactive through the background",
            [](auto& v) {
                v.setIsActive(false);
                UIApplication::sharedApplication()->enterBackground();
                UIApplication::sharedApplication()->enterForeground();
            },
            0 },
    };
    for (const auto& [what, change, speed] : cases) {
        auto view = mount("{ blobs: ['red', 'blue'], highlights: ['white'] }");
        change(*view);
        // 0.1 s of virtual time lets the model's speed reach the gradient before both are
        // compared.
        env.advance(0.1);
        EXPECT_EQ(view->props()->speed, speed) << what;
        auto gradient = findGradient(view);
        EXPECT_EQ(gradient->speed(), speed) << what;
        // A running gradient with blobs must have a timer, and a paused one must have none.
        EXPECT_EQ(gradient->scheduledTimer() != nullptr, speed == 1) << what;
        // Restores the foreground and drops the mounted view so the next case starts from the same
        // application state with a fresh tag.
        UIApplication::sharedApplication()->enterForeground();
        run("host.views.drop(tag)");
    }
}

TEST_F(FluidGradientReactViewTest, BackgroundCyclesLeaveOneTimerChain)
{
    auto view = mount("{ blobs: ['red', 'green', 'blue'], highlights: ['white'] }");
    auto gradient = findGradient(view);
    auto application = UIApplication::sharedApplication();
    // Weak pointers, so the count also sees timers that were invalidated or released; each newly
    // armed timer is appended once.
    std::vector<std::weak_ptr<NSTimer>> seen;
    // Counts the still-valid timers among all those seen; more than one would mean that a
    // background cycle left an old chain firing beside the new one.
    auto pending = [&] {
        if (gradient->scheduledTimer() && (seen.empty() || seen.back().lock() != gradient->scheduledTimer()))
            seen.push_back(gradient->scheduledTimer());
        return std::count_if(seen.begin(), seen.end(), [](const auto& weak) {
            auto timer = weak.lock();
            return timer && timer->isValid();
        });
    };
    for (int cycle = 0; cycle < 3; ++cycle) {
        application->enterBackground();
        // Entering the background must invalidate the pending timer at once, and no timer may be
        // armed while time passes there.
        EXPECT_EQ(pending(), 0);
        EXPECT_FALSE(view->isInForeground());
        env.advance(2.0);
        EXPECT_EQ(pending(), 0);
        application->enterForeground();
        env.runUntilIdle(); // the model's new speed reaches the gradient
        EXPECT_EQ(pending(), 1);
        // Half a second of firing later the count is still one, so each reschedule replaces the
        // timer and does not add one.
        env.advance(0.5);
        EXPECT_EQ(pending(), 1);
        EXPECT_EQ(gradient->speed(), 1);
    }
}

TEST_F(FluidGradientReactViewTest, AViewMadeInTheBackgroundWaitsForTheForeground)
{
    UIApplication::sharedApplication()->enterBackground();
    auto view = mount("{ blobs: ['red'] }");
    // A view mounted while the application is in the background starts at speed 0 with no timer;
    // only foregrounding plus a run of the event loop starts it.
    EXPECT_FALSE(view->isInForeground());
    EXPECT_EQ(view->props()->speed, 0);
    EXPECT_EQ(findGradient(view)->scheduledTimer(), nullptr);

    UIApplication::sharedApplication()->enterForeground();
    env.runUntilIdle();
    EXPECT_EQ(view->props()->speed, 1);
    EXPECT_TRUE(findGradient(view)->scheduledTimer());
}

TEST_F(FluidGradientReactViewTest, ColourPropsFromJavaScript)
{
    auto view = mount("{ blobs: ['red', '#00ff00', 'no colour', 0xff0000ff], highlights: ['white'] }");
    auto gradient = findGradient(view);
    const auto red = Color(UIColor::colorWithCGColor({ 1, 0, 0, 1 }));
    ASSERT_EQ(view->props()->blobs.get().size(), 3u) << "the unreadable element is left out";
    EXPECT_EQ(view->props()->blobs.get()[0], red);
    EXPECT_EQ(view->blobs()->size(), 4u) << "the prop as received";
    EXPECT_EQ(gradient->baseLayer()->sublayers().size(), 3u);
    EXPECT_EQ(gradient->highlightLayer()->sublayers().size(), 1u);
    const auto blobs = gradient->baseLayer()->sublayers();

    // The same colours again: the model is assigned, the blobs stay as they are.
    int announcements = 0;
    // Counts objectWillChange announcements to show that the model is reassigned exactly once even
    // though the colours are equal.
    auto subscription = view->props()->objectWillChange().sink([&] { ++announcements; });
    // The first blob's centre, its next move time and the timer are captured here and compared
    // after the update, to show that nothing was rebuilt.
    const CGPoint centre = std::static_pointer_cast<BlobLayer>(blobs[0])->startPoint();
    const double due = std::static_pointer_cast<BlobLayer>(blobs[0])->nextAnimationTime();
    const auto timer = gradient->scheduledTimer();
    ASSERT_TRUE(timer);
    run("host.views.update(tag, { blobs: ['red', '#00ff00', 'no colour', 0xff0000ff] })");
    env.runUntilIdle();
    EXPECT_EQ(announcements, 1);
    // Rebuilding the containers would re-arm the timer.
    EXPECT_EQ(gradient->scheduledTimer(), timer);
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(gradient->baseLayer()->sublayers(), blobs);
    EXPECT_EQ(std::static_pointer_cast<BlobLayer>(blobs[0])->startPoint(), centre);
    EXPECT_EQ(std::static_pointer_cast<BlobLayer>(blobs[0])->nextAnimationTime(), due);

    // blobs: null clears the prop as received, while the model keeps its previous three colours
    // and the layers stay.
    run("host.views.update(tag, { blobs: null })");
    EXPECT_FALSE(view->blobs());
    EXPECT_EQ(view->props()->blobs.get().size(), 3u) << "null keeps the colours";
    EXPECT_EQ(gradient->baseLayer()->sublayers(), blobs);

    // An empty blob list and a highlight list with no readable colour empty both containers, and
    // with nothing left to move the timer is dropped.
    run("host.views.update(tag, { blobs: [], highlights: ['nope'] })");
    EXPECT_TRUE(view->props()->blobs.get().empty());
    EXPECT_EQ(gradient->baseLayer()->sublayers().size(), 0u);
    EXPECT_EQ(gradient->highlightLayer()->sublayers().size(), 0u);
    EXPECT_EQ(gradient->scheduledTimer(), nullptr);

    run("host.views.update(tag, { blobs: ['blue'] })");
    EXPECT_TRUE(gradient->scheduledTimer()) << "colours again re-arm the timer";
}

TEST_F(FluidGradientReactViewTest, BadPropsFromJavaScriptAreRefusedOrRead)
{
    auto view = mount("{ blobs: ['red'] }");
    // A string or an object where an array is expected must make update fail, and the model keeps
    // its single colour.
    EXPECT_NE(run("attempt(() => host.views.update(tag, { blobs: 'red' }))").asString(), "no error");
    EXPECT_NE(run("attempt(() => host.views.update(tag, { highlights: { 0: 'red' } }))").asString(), "no error");
    EXPECT_EQ(view->props()->blobs.get().size(), 1u);

    // NaN for isActive is accepted and read as inactive, which drops the speed to 0.
    EXPECT_EQ(run("attempt(() => host.views.update(tag, { isActive: NaN }))").asString(), "no error");
    EXPECT_FALSE(view->isActive());
    EXPECT_EQ(view->props()->speed, 0);
    EXPECT_EQ(run("attempt(() => host.views.update(tag, { isActive: null }))").asString(), "no error");
    EXPECT_TRUE(view->isActive()) << "null resets to active";
    EXPECT_EQ(view->props()->speed, 1);

    // Entries that are not colours are dropped one by one, without failing the whole update.
    EXPECT_EQ(run("attempt(() => host.views.update(tag, { blobs: [null, NaN, Infinity, [], {}, 1e300, -1] }))").asString(), "no error");
    EXPECT_EQ(view->props()->blobs.get().size(), 1u) << "-1 is 0xffffffff, opaque white";
    // Advances the clock past several move intervals with the resulting one-colour list.
    env.advance(3.0);
}

TEST_F(FluidGradientReactViewTest, UnmountingReleasesTheWholeChainWithItsTimer)
{
    // Only weak pointers are kept, so the test itself holds nothing alive once the tag is dropped.
    std::weak_ptr<FluidGradientReactView> view = mount("{ blobs: ['red', 'blue'], highlights: ['white'] }");
    std::weak_ptr<FluidGradientView> gradient = findGradient(view.lock());
    std::weak_ptr<UIViewController> controller = view.lock()->viewController();
    std::weak_ptr<NSTimer> timer = gradient.lock()->scheduledTimer();
    ASSERT_FALSE(timer.expired());

    // Removing the child from the root and dropping the tag lets go of the bridge's references;
    // runUntilIdle lets deferred releases finish.
    run("host.views.removeChild(root, tag); host.views.drop(tag)");
    env.runUntilIdle();

    EXPECT_TRUE(view.expired());
    EXPECT_TRUE(controller.expired());
    EXPECT_TRUE(gradient.expired());
    // A timer may outlive the view only if it is already invalidated.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    // Application events and more clock time after the release exercise any observers or timers
    // that might be left over.
    UIApplication::sharedApplication()->enterBackground();
    UIApplication::sharedApplication()->enterForeground();
    env.advance(3.0);
}

} // namespace
