/*
 * Drives a pinch-zoom container through the JavaScript host and simulated window touches, then
 * checks its layer transform, whether the enclosing scroll views scroll, and that nothing outlives
 * a lost view. The fixture's SetUp defines JavaScript helpers. mount() runs them and resolves the
 * resulting tags to native views. touchDown, then spreadTo or moveTo, then lift play one
 * two-finger gesture in that order. scrollViews holds the outer then the inner scroll view, and
 * scrolling() reports on it; tests clear it before dropping those views so that the fixture holds
 * no reference to them.
 */
#include "Vorn/PinchZoomView.h"

#include "platform/uikit/ScreenshotWriter.h"
#include "framework/tests/RootScreenFixture.h"
#include "framework/ScrollComponentView.h"
#include "framework/UIManager.h"
#include "platform/quartzcore/CATransform3D.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// JavaScript's `mount(true)` places two nested scroll views filling the top
// of the screen and, inside the inner one (else in the root view), a
// pinch-zoom container at
// (50, 100, 200, 200) holding a red 100-point square at (50, 50). The
// container's centre is (150, 200) in the window.
class PinchZoomViewTest : public RootScreenFixture {
protected:
    // The base fixture is set up before anything here touches the window or runs JavaScript.
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        // place inserts each new view at index 0 of its parent and frames it. mount nests the
        // container in inner when given true and in the root view otherwise, leaving outer, inner,
        // zoom and square as globals that viewFor looks up by name.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.place = (component, parent, frame, props) => {
                const tag = host.views.create(component, props);
                host.views.insertChild(parent, tag, 0);
                host.views.setFrame(tag, ...frame);
                return tag;
            };
            globalThis.mount = (inScrollViews) => {
                let parent = root;
                if (inScrollViews) {
                    globalThis.outer = place("ScrollView", root, [0, 0, 390, 700]);
                    globalThis.inner = parent = place("ScrollView", outer, [0, 0, 390, 600]);
                }
                globalThis.zoom = place("PinchZoomView", parent, [50, 100, 200, 200]);
                globalThis.square = place("View", zoom, [50, 50, 100, 100], { backgroundColor: "red" });
                return zoom;
            };
        )");
    }

    // Evaluates the named JavaScript global, which must hold a view tag, and resolves it through
    // the UI manager to the native view.
    std::shared_ptr<UIView> viewFor(const std::string& name) { return bridge->uiManager()->viewForReactTag(static_cast<int>(run(name).asNumber())); }

    enum class InScrollViews { No, Yes };
    // Returns null when the zoom tag's view is not a PinchZoomView, which the first test guards
    // with ASSERT_NE.
    std::shared_ptr<PinchZoomView> mount(InScrollViews inScrollViews = InScrollViews::Yes)
    {
        const bool nested = inScrollViews == InScrollViews::Yes;
        run(std::string("mount(") + (nested ? "true" : "false") + ")");
        auto view = std::dynamic_pointer_cast<PinchZoomView>(viewFor("zoom"));
        // Without scroll views, scrollViews keeps whatever it held, so on a fresh fixture
        // scrolling() gives an empty string.
        if (nested)
            scrollViews = { std::dynamic_pointer_cast<ScrollComponentView>(viewFor("outer")), std::dynamic_pointer_cast<ScrollComponentView>(viewFor("inner")) };
        // Lets queued work, such as the new views' layout, run before a test sends touches; per
        // the second test, the container finds the scroll views to freeze when it is laid out.
        env.runUntilIdle();
        return view;
    }

    // Which of the outer and inner scroll views scroll, e.g. "11".
    std::string scrolling() const
    {
        // Gives one character per entry in scrollViews order, outer first, so "10" would mean the
        // outer scrolls and the inner is frozen.
        std::string out;
        for (const auto& view : scrollViews)
            out += view->scrollView()->isScrollEnabled() ? '1' : '0';
        return out;
    }

    // Two fingers `distance` apart across the container's centre.
    void touchDown(double distance)
    {
        // Touch ids 0 and 1 go down on y 200, symmetric about x 150; touchDown(20) puts them at
        // 140 and 160.
        window->sendTouch(UITouchPhase::Began, CGPointMake(150 - distance / 2, 200), 0);
        window->sendTouch(UITouchPhase::Began, CGPointMake(150 + distance / 2, 200), 1);
    }
    // Moves the second finger, then the first, so that each move is a pinch event.
    void moveTo(CGPoint first, CGPoint second)
    {
        window->sendTouch(UITouchPhase::Moved, second, 1);
        window->sendTouch(UITouchPhase::Moved, first, 0);
    }
    // Keeps the fingers' centre on the container's centre so that only the distance changes; after
    // touchDown(20), spreadTo(40) doubles it and the tests expect scale 2.
    void spreadTo(double distance) { moveTo(CGPointMake(150 - distance / 2, 200), CGPointMake(150 + distance / 2, 200)); }
    void lift()
    {
        // Both fingers end at the origin; the tests check state after lift, not where the fingers
        // ended.
        window->sendTouch(UITouchPhase::Ended, CGPointZero, 0);
        window->sendTouch(UITouchPhase::Ended, CGPointZero, 1);
    }

    // Uniform x and y scale with z left at 1, the form the tests expect on the container's layer.
    static CATransform3D scaled(double scale) { return CATransform3DMakeScale(scale, scale, 1); }

    // Strong references, outer at index 0 and inner at 1; tests clear them before JavaScript drops
    // the scroll views so that the views can be released.
    std::vector<std::shared_ptr<ScrollComponentView>> scrollViews;
};

} // namespace

// From 20 points apart, 40 zooms to 2, and 100 would give 5 but stops at 3. While pinched, a
// simulated user scroll of the outer view leaves its offset at zero. On lift the model transform
// is identity at once while the presentation layer springs back: partway at 0.2 seconds, and done
// with its animation removed about 0.37 seconds after lift.
TEST_F(PinchZoomViewTest, APinchZoomsUpToThreeTimesFreezingBothScrollViewsAndSpringsBack)
{
    auto view = mount();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    touchDown(20);
    EXPECT_EQ(scrolling(), "11");
    spreadTo(40);
    EXPECT_EQ(scrolling(), "00") << "both enclosing scroll views stop once the pinch begins";
    EXPECT_EQ(view->layer()->transform(), scaled(2));
    scrollViews[0]->scrollView()->simulateUserScroll(CGPointMake(0, 100), 0.2);
    env.advance(0.5);
    EXPECT_EQ(scrollViews[0]->scrollView()->contentOffset(), CGPointZero);

    spreadTo(100);
    EXPECT_EQ(view->layer()->transform(), scaled(3)) << "five times the distance zooms to three";
    lift();
    EXPECT_EQ(scrolling(), "11");
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform()));
    env.advance(0.2);
    const double shown = view->layer()->presentationLayer()->transform().m11;
    EXPECT_GT(shown, 1.1) << "springing back";
    EXPECT_LT(shown, 2.9);
    env.advance(0.15 + 1.0 / 60);
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->presentationLayer()->transform()));
    EXPECT_EQ(view->layer()->animationForKey("transform"), nullptr);
}

// The container finds the scroll views to freeze when it is laid out; it is
// laid out wherever it lands, even when it had its frame, and its layout,
// a turn before.
TEST_F(PinchZoomViewTest, AContainerFramedFirstThenInsertedOrMovedIntoScrollViewsFreezesThem)
{
    // Each case builds its container with before and after as separate run calls, so the frame and
    // the insertion come in different turns.
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        { "inserted a turn after its frame",
            R"(globalThis.zoom = host.views.create("PinchZoomView");
               host.views.setFrame(zoom, 50, 100, 200, 200);)",
            "host.views.insertChild(inner, zoom, 0)" },
        { "moved in from the root view", R"(globalThis.zoom = place("PinchZoomView", root, [50, 100, 200, 200]);)",
            "host.views.removeChild(root, zoom); host.views.insertChild(inner, zoom, 0)" },
    };
    // Every pass builds fresh scroll views and ends by dropping outer and advancing a second, so
    // the next case starts with no scroll views left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(R"(globalThis.outer = place("ScrollView", root, [0, 0, 390, 700]);
               globalThis.inner = place("ScrollView", outer, [0, 0, 390, 600]);)");
        run(c.before);
        run(c.after);
        scrollViews = { std::dynamic_pointer_cast<ScrollComponentView>(viewFor("outer")),
            std::dynamic_pointer_cast<ScrollComponentView>(viewFor("inner")) };
        touchDown(20);
        spreadTo(40);
        EXPECT_EQ(scrolling(), "00");
        lift();
        scrollViews.clear();
        run("host.views.drop(outer)");
        env.advance(1);
    }
}

// Starting 80 apart, 60 and 40 would scale below 1 and leave identity, while 120 gives 120 / 80 =
// 1.5, so the scale is measured against the starting distance, not the smallest one.
TEST_F(PinchZoomViewTest, ClosingFingersNeverShrinkTheContent)
{
    auto view = mount();
    touchDown(80);
    spreadTo(60);
    spreadTo(40);
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform()));
    spreadTo(120);
    EXPECT_EQ(view->layer()->transform(), scaled(1.5));
    lift();
}

// Starting 20 apart at x 60 and 80, the second finger moves to 90 before the long move of both.
TEST_F(PinchZoomViewTest, APanWhileZoomedMovesTheContentAtEightyPercentInItsScaledSpace)
{
    auto view = mount();
    window->sendTouch(UITouchPhase::Began, CGPointMake(60, 200), 0);
    window->sendTouch(UITouchPhase::Began, CGPointMake(80, 200), 1);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(90, 200), 1);
    // The fingers' centre moves 200 points on screen, 100 in the view zoomed
    // to 2, and they end 40 points apart: a pan of (100, 0) at scale 2.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(250, 200), 0);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(290, 200), 1);
    // CATransform3DTranslate applies the move inside the scale, so the 100-point pan counts as 80
    // there.
    EXPECT_EQ(view->layer()->transform(), CATransform3DTranslate(scaled(2), 80, 0, 0));

    // 60 against a start 20 apart gives 3.
    spreadTo(60);
    EXPECT_EQ(view->layer()->transform().m11, 3) << "the pan shows the new zoom";
    lift();
}

// One finger begins the pan recognizer, yet the transform and both scroll views stay untouched, so
// the pan alone acts on nothing.
TEST_F(PinchZoomViewTest, APanWithoutAPinchDoesNothing)
{
    auto view = mount();
    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 200), 0);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(250, 260), 0);
    EXPECT_EQ(view->panGesture()->state(), UIGestureRecognizerState::Began);
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform()));
    EXPECT_EQ(scrolling(), "11");
    window->sendTouch(UITouchPhase::Ended, CGPointMake(250, 260), 0);
}

TEST_F(PinchZoomViewTest, APinchThatLosesItsViewUnfreezesTheScrollViews)
{
    // Each case loses the pinched view a different way while both fingers are still down; the root
    // view case is last because the root view is never put back.
    const std::vector<std::pair<std::string, std::function<void(const std::shared_ptr<PinchZoomView>&)>>> cases = {
        { "dropped by JavaScript", [this](auto&) { run("host.views.drop(zoom)"); } },
        { "its scroll views dropped by JavaScript", [this](auto&) { run("host.views.drop(outer)"); } },
        { "taken out by JavaScript", [this](auto&) { run("host.views.removeChild(inner, zoom)"); } },
        { "taken out of the window", [](auto& view) { view->removeFromSuperview(); } },
        { "zooming switched off", [](auto& view) { view->setIsZoomable(false); } },
        // Last: the root view stays out.
        { "the root view taken out of the window", [this](auto&) { rootView->removeFromSuperview(); } },
    };
    for (const auto& [name, loseView] : cases) {
        auto view = mount();
        ASSERT_TRUE(view->window()) << name;
        touchDown(20);
        spreadTo(50);
        ASSERT_EQ(scrolling(), "00") << name;
        // Losing the view mid-pinch must unfreeze the scroll views and reset the transform without
        // waiting for the fingers to lift.
        loseView(view);
        EXPECT_EQ(scrolling(), "11") << name;
        EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform())) << name;
        lift();
        std::weak_ptr<PinchZoomView> weakView = view;
        view.reset();
        scrollViews.clear();
        // Drops whichever of zoom and outer remain; the try catches the error for tags that a case
        // already dropped.
        run("for (const tag of [zoom, outer]) { try { host.views.drop(tag); } catch (e) {} }");
        env.advance(1);
        EXPECT_TRUE(weakView.expired()) << name << ": the recognisers hold their view weakly";
    }
}

// 60 / 20 gives 3; scrollViews is empty here, so scrolling() is not checked.
TEST_F(PinchZoomViewTest, OutsideAnyScrollViewItZoomsAllTheSame)
{
    auto view = mount(InScrollViews::No);
    touchDown(20);
    spreadTo(40);
    spreadTo(60);
    EXPECT_EQ(view->layer()->transform(), scaled(3));
    lift();
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform()));
}

// The container owns exactly two recognizers, with the pinch delegating to the container.
// Switching off clears both, and switching on again makes new ones rather than reinstalling the
// old pinch.
TEST_F(PinchZoomViewTest, SwitchingZoomOffRemovesTheRecognisersAndOnInstallsFreshOnes)
{
    auto view = mount();
    const auto pinch = view->pinchGesture();
    ASSERT_NE(pinch, nullptr);
    EXPECT_EQ(view->gestureRecognizers().size(), 2u);
    EXPECT_EQ(pinch->delegate(), std::static_pointer_cast<UIGestureRecognizerDelegate>(view));
    view->setIsZoomable(false);
    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_EQ(view->pinchGesture(), nullptr);
    EXPECT_EQ(view->panGesture(), nullptr);
    view->setIsZoomable(true);
    EXPECT_EQ(view->gestureRecognizers().size(), 2u);
    EXPECT_NE(view->pinchGesture(), pinch);
}

// Moving the container straight into the window and dropping outer leaves its gathered scroll
// views released; the pinch must still reach 3 with no live scroll view to freeze.
TEST_F(PinchZoomViewTest, ScrollViewsReleasedMeanwhileAreSkipped)
{
    auto view = mount();
    view->removeFromSuperview();
    window->addSubview(view);
    std::weak_ptr<ScrollComponentView> outer = scrollViews[0];
    // The fixture's strong references would otherwise keep outer alive, and the expired check
    // would fail.
    scrollViews.clear();
    run("host.views.drop(outer)");
    env.runUntilIdle();
    touchDown(20);
    spreadTo(40);
    spreadTo(60);
    EXPECT_TRUE(outer.expired());
    EXPECT_EQ(view->layer()->transform(), scaled(3));
    lift();
}

// A prop the component does not declare makes create throw; the script catches the error and logs
// its text, which the test searches for "Error".
TEST_F(PinchZoomViewTest, JavaScriptGetsAnErrorForPropsItDoesNotHave)
{
    run(R"(
        try { host.views.create("PinchZoomView", { scale: 2 }); log("made"); } catch (e) { log(String(e)); }
    )");
    const std::string logged = this->logged().toJSON();
    EXPECT_NE(logged.find("Error"), std::string::npos) << logged;
}

// Two steps, from 20 to 30 to 40, end at scale 2; one frame is advanced before the screenshot is
// taken.
TEST_F(PinchZoomViewTest, TheZoomShowsOnTheScreenshot)
{
    auto view = mount();
    touchDown(20);
    spreadTo(30);
    spreadTo(40);
    env.advance(1.0 / 60);

    const auto path = std::filesystem::temp_directory_path() / "vorn-pinch-zoom-screenshot.png";
    ASSERT_TRUE(ScreenshotWriter(path.string()).write());
    auto shot = UIImage::imageWithContentsOfFile(path.string());
    std::filesystem::remove(path);
    lift();
    ASSERT_NE(shot, nullptr);
    // Pixels per point of the screenshot, so the point coordinates below are multiplied by it.
    const double scale = 3;
    // At rest the square covers (100, 150)-(200, 250); zoomed to 2 about the
    // container's centre, (50, 100)-(250, 300).
    EXPECT_GT(shot->CGImage()->colorAt(150 * scale, 200 * scale).red, 0.9);
    // (150, 200) is the centre and red whether zoomed or not, (70, 120) is red only when zoomed,
    // and (40, 90) lies outside even the zoomed square.
    EXPECT_GT(shot->CGImage()->colorAt(70 * scale, 120 * scale).red, 0.9);
    EXPECT_LT(shot->CGImage()->colorAt(40 * scale, 90 * scale).red, 0.1);
}
