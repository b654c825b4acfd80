#include "Vorn/ViewUtils.h"

#include "Vorn/tests/ViewUtilsFixture.h"
#include "framework/ScrollComponentView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/services/UIImpactFeedbackGenerator.h"
#include "platform/uikit/UIApplication.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFrame = 1.0 / 60;

// The bundle's views on a launched app, so the key window is active. The
// window is white and `place` makes red views; `pixel` renders the window
// as the last frame showed it.
class ViewUtilsAnimationTest : public ViewUtilsTest {
protected:
    void SetUp() override
    {
        ViewUtilsTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        application = UIApplication::launch(std::make_shared<Delegate>());
        run(R"(globalThis.red = (nativeID, x, y, width, height, parent) => {
                   const tag = place(nativeID, x, y, width, height, parent);
                   host.views.update(tag, { backgroundColor: "red" });
                   return tag;
               };)");
    }

    RGBAColor pixel(double x, double y)
    {
        auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
        window->layer()->renderInContext(*context);
        return context->makeImage()->colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
    }

    // Runs a call that prints, and gives back what it printed.
    std::string printed(const std::string& script)
    {
        testing::internal::CaptureStdout();
        run(script);
        return testing::internal::GetCapturedStdout();
    }

    size_t lightTaps() const
    {
        const auto impacts = UIImpactFeedbackGenerator::playedImpacts();
        return static_cast<size_t>(std::count_if(impacts.begin(), impacts.end(),
            [](const auto& impact) { return impact.style == UIImpactFeedbackStyle::Light; }));
    }

    class Delegate : public UIApplicationDelegate { };
    std::shared_ptr<UIApplication> application;
};

const RGBAColor kRed { 1, 0, 0, 1 };
const RGBAColor kWhite { 1, 1, 1, 1 };

MATCHER_P(LooksLike, colour, "")
{
    return std::abs(arg.red - colour.red) < 0.02 && std::abs(arg.green - colour.green) < 0.02
        && std::abs(arg.blue - colour.blue) < 0.02;
}

// The export's case: a 100-point view in the middle of a 390-point screen
// pours into the 40-point rect 200 points above the screen's top.
TEST_F(ViewUtilsAnimationTest, TheGeniePoursTheViewIntoTheRectAboveTheScreen)
{
    const Value tag = run("globalThis.card = red('card', 145, 372, 100, 100)");
    auto card = viewFor(tag);
    EXPECT_EQ(printed("utils.animateGenie(card, 12, 34)"), "");

    // The view hides behind its strips, which sit just below it.
    EXPECT_TRUE(card->isHidden());
    const auto siblings = rootView->subviews();
    ASSERT_EQ(siblings.size(), 2u);
    EXPECT_EQ(siblings[1], card);
    const auto strips = siblings[0]->layer()->sublayers();
    ASSERT_EQ(strips.size(), 10u);
    for (const auto& strip : strips) {
        EXPECT_EQ(strip->bounds(), CGRectMake(0, 0, 100, 10));
        EXPECT_EQ(strip->edgeAntialiasingMask(), 0u);
        auto animation = std::dynamic_pointer_cast<CAKeyframeAnimation>(strip->animationForKey("transform"));
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->values().size(), 90u);
        EXPECT_EQ(animation->calculationMode(), CAKeyframeAnimation::CalculationMode::Discrete);
        EXPECT_EQ(animation->duration(), 1.5);
    }

    // The first frame shows the view's own picture where it was.
    env.advance(kFrame);
    EXPECT_THAT(pixel(150, 377), LooksLike(kRed));
    EXPECT_THAT(pixel(240, 467), LooksLike(kRed));
    EXPECT_THAT(pixel(140, 377), LooksLike(kWhite));
    // After the slide (0.6 s) everything is in the rect, off the screen.
    env.advance(0.7);
    EXPECT_THAT(pixel(195, 422), LooksLike(kWhite));
    EXPECT_THAT(pixel(195, 2), LooksLike(kWhite));

    env.advance(0.8);
    EXPECT_EQ(rootView->subviews().size(), 1u) << "the strips are gone";
    EXPECT_FALSE(card->isHidden());
    const CGRect frame = card->frame();
    EXPECT_NEAR(frame.origin.x, 175, 1e-9);
    EXPECT_NEAR(frame.origin.y, -200, 1e-9);
    EXPECT_NEAR(frame.size.width, 40, 1e-9);
    EXPECT_NEAR(frame.size.height, 40, 1e-9);
}

// On a busy main thread the genie's work runs past the time of the frame
// that is due next; that frame, late, still shows the strips where the view
// was, not piled up at the container's corner.
TEST_F(ViewUtilsAnimationTest, TheGeniesFirstFrameShowsTheViewWhereItWasEvenWhenTheFrameRunsLate)
{
    for (const double late : { 1.0, 1.5, 4.0 }) {
        SCOPED_TRACE(late);
        const Value tag = run("globalThis.card = red('card', 145, 372, 100, 100)");
        // Another animation keeps the frames coming.
        auto other = CALayer::create();
        window->layer()->addSublayer(other);
        auto pulse = CABasicAnimation::create("opacity");
        pulse->setFromValue(0.5);
        pulse->setToValue(1.0);
        pulse->setDuration(10);
        other->addAnimation(pulse);
        env.advance(2 * kFrame);

        // The module's work waits on the main queue while the clock passes the next frame's time.
        utils()->animateGenie(static_cast<int>(tag.asNumber()), 0, 0);
        env.clock().set(env.clock().now() + durationFromSeconds(late * kFrame));
        env.advance(0.0);
        EXPECT_TRUE(viewFor(tag)->isHidden()) << "the genie ran";
        EXPECT_THAT(pixel(150, 377), LooksLike(kRed));
        EXPECT_THAT(pixel(240, 467), LooksLike(kRed));
        EXPECT_THAT(pixel(5, 5), LooksLike(kWhite)) << "no strip at the corner";
        env.advance(1.6);
        run("host.views.drop(card)");
        other->removeFromSuperlayer();
    }
}

TEST_F(ViewUtilsAnimationTest, TheGenieSlidesTheStripsUpAlongTheCurves)
{
    run("globalThis.card = red('card', 145, 372, 100, 100)");
    run("utils.animateGenie(card, 0, 0)");
    // Still in place while the curves bend (up to 0.45 s).
    env.advance(26 * kFrame);
    EXPECT_THAT(pixel(195, 468), LooksLike(kRed));
    // Frame 29 of 90: the slide is under way, the view's picture has left
    // its bottom and reaches above its old top.
    env.advance(3.5 * kFrame);
    EXPECT_THAT(pixel(195, 450), LooksLike(kWhite));
    EXPECT_THAT(pixel(195, 360), LooksLike(kRed));
}

// A scrolled scroll view: its bounds origin is its content offset, so its
// content sits higher on screen than its frames say.
TEST_F(ViewUtilsAnimationTest, TheGeniesStripsStartWhereTheViewWasInAScrolledScrollView)
{
    const Value scroller = run(R"(globalThis.scroller = host.views.create("ScrollView");
        host.views.insertChild(root, scroller, 0);
        host.views.setFrame(scroller, 0, 0, 390, 844);
        globalThis.card = red('card', 145, 672, 100, 100, scroller);
        scroller)");
    auto scrollView = std::dynamic_pointer_cast<ScrollComponentView>(viewFor(scroller))->scrollView();
    scrollView->setContentOffset({ 0, 300 });
    env.advance(kFrame);
    // On screen at (145, 372, 100, 100).
    const std::pair<double, double> inside[] = { { 150, 377 }, { 240, 467 }, { 195, 420 } };
    const std::pair<double, double> outside[] = { { 140, 377 }, { 150, 367 }, { 195, 477 }, { 195, 720 } };
    auto expectShownInPlace = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [x, y] : inside)
            EXPECT_THAT(pixel(x, y), LooksLike(kRed)) << x << ", " << y;
        for (const auto& [x, y] : outside)
            EXPECT_THAT(pixel(x, y), LooksLike(kWhite)) << x << ", " << y;
    };
    expectShownInPlace("before");

    run("utils.animateGenie(card, 0, 0)");
    auto card = viewFor(run("card"));
    ASSERT_TRUE(card->isHidden());
    env.advance(kFrame);
    expectShownInPlace("the first frame");
    // After the slide the picture is in the rect above the screen, not one
    // content offset lower (at y 100 to 140).
    env.advance(0.7);
    EXPECT_THAT(pixel(195, 120), LooksLike(kWhite));
    EXPECT_THAT(pixel(195, 420), LooksLike(kWhite));
}

TEST_F(ViewUtilsAnimationTest, TheGeniesContainerClipsAsTheSuperviewDoes)
{
    for (const bool clips : { false, true }) {
        SCOPED_TRACE(clips);
        run("globalThis.parent = place('parent', 0, 0, 390, 844); globalThis.card = red('card', 145, 372, 100, 100, parent)");
        auto parent = viewFor(run("parent"));
        parent->setClipsToBounds(clips);
        run("utils.animateGenie(card, 0, 0)");
        const auto subviews = parent->subviews();
        ASSERT_EQ(subviews.size(), 2u);
        EXPECT_EQ(subviews[0]->clipsToBounds(), clips);
        env.advance(1.6);
        run("host.views.drop(parent)");
    }
}

TEST_F(ViewUtilsAnimationTest, TheGenieRefusesWarnsOrCannotSnapshot)
{
    const struct {
        const char* frame;
        const char* line;
        bool animates;
    } cases[] = {
        { "145, -300, 100, 100",
            "Genie Effect ERROR: The distance between bottom edge of animated view and bottom edge of destination rect is "
            "incorrect. Animation will not be performed!\n",
            false },
        { "145, -180, 100, 100",
            "Genie Effect Warning: The top edge of animated view overlaps bottom edge of destination rect. Glitches may occur.\n",
            true },
        { "145, 372, 100, 0", "could not snapshot view\n", false },
        { "145, 372, 0, 100", "could not snapshot view\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const Value tag = run(std::string("globalThis.card = red('card', ") + c.frame + ")");
        auto card = viewFor(tag);
        card->setTransform(CGAffineTransformMakeScale(2, 2));
        EXPECT_EQ(printed("utils.animateGenie(card, 0, 0)"), c.line);
        EXPECT_TRUE(CGAffineTransformIsIdentity(card->transform()));
        EXPECT_EQ(card->isHidden(), c.animates);
        EXPECT_EQ(rootView->subviews().size(), c.animates ? 2u : 1u);
        env.advance(1.6);
        EXPECT_FALSE(card->isHidden());
        run("host.views.drop(card)");
    }
}

TEST_F(ViewUtilsAnimationTest, ANinetyFivePointViewGetsANarrowLastStrip)
{
    run("globalThis.card = red('card', 145, 372, 100, 95)");
    run("utils.animateGenie(card, 0, 0)");
    const auto strips = rootView->subviews()[0]->layer()->sublayers();
    ASSERT_EQ(strips.size(), 10u);
    EXPECT_EQ(strips[8]->bounds().size.height, 10);
    EXPECT_EQ(strips[9]->bounds().size.height, 5);
}

TEST_F(ViewUtilsAnimationTest, TheGenieEndsSafelyWhateverHappensToTheViewMeanwhile)
{
    // Made 0 wide while it pours: nothing to scale, so it keeps the identity.
    const Value tag = run("globalThis.card = red('card', 145, 372, 100, 100)");
    auto card = viewFor(tag);
    run("utils.animateGenie(card, 0, 0); host.views.setFrame(card, 145, 372, 0, 100)");
    env.advance(1.6);
    EXPECT_TRUE(CGAffineTransformIsIdentity(card->transform()));
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(rootView->subviews().size(), 1u);

    // Released while it pours: only the strips go.
    std::weak_ptr<UIView> released;
    {
        const Value other = run("globalThis.other = red('other', 145, 372, 100, 100)");
        released = viewFor(other);
        run("utils.animateGenie(other, 0, 0); host.views.drop(other)");
    }
    EXPECT_TRUE(released.expired());
    env.advance(1.6);
    EXPECT_EQ(rootView->subviews().size(), 1u);
}

TEST_F(ViewUtilsAnimationTest, AnimationsOfUnknownTagsOrWithBadNumbersDoNothing)
{
    run("globalThis.card = red('card', 145, 372, 100, 100)");
    const char* calls[] = {
        "utils.animateGenie(9999, 0, 0)",
        "utils.animateArc1(9999, card, false)",
        "utils.animateArc1(card, 9999, true)",
        "utils.animateArc(9999, 10, 10, 0, 0)",
        "utils.animateArc(card, NaN, 10, 0, 0)",
        "utils.animateArc(card, 10, Infinity, 0, 0)",
        "utils.animateArc(card, 10, 10, -Infinity, 0)",
        "utils.animateArc(card, 10, 10, 0, NaN)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(printed(call), "");
        EXPECT_EQ(window->subviews().size(), 1u) << "no snapshot was added";
        EXPECT_EQ(rootView->subviews().size(), 1u);
    }
    env.advance(1);
    EXPECT_EQ(lightTaps(), 0u);
}

std::shared_ptr<UIView> flight(const std::shared_ptr<UIWindow>& window)
{
    const auto subviews = window->subviews();
    return subviews.size() > 1 ? subviews.back() : nullptr;
}

TEST_F(ViewUtilsAnimationTest, Arc1FliesToTheEndViewScalingToItsWidth)
{
    run("globalThis.start = red('start', 20, 600, 50, 50); globalThis.end = red('end', 250, 100, 100, 40)");
    auto start = viewFor(run("start"));
    start->setAlpha(0);
    run("utils.animateArc1(start, end, false)");
    EXPECT_EQ(start->alpha(), 1) << "the start view is made opaque";
    auto snap = flight(window);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->frame(), CGRectMake(20, 600, 50, 50));
    EXPECT_EQ(snap->alpha(), 0);

    // Opacity rises linearly and the scale eased out over the first 20 % of
    // 0.55 s, then both stay.
    env.advance(3 * kFrame);
    auto shown = snap->layer()->presentationLayer();
    EXPECT_NEAR(shown->opacity(), 0.05 / 0.11, 1e-9);
    EXPECT_GT(shown->transform().m11, 1 + shown->opacity());
    EXPECT_LT(shown->transform().m11, 2);
    env.advance(4 * kFrame);
    shown = snap->layer()->presentationLayer();
    EXPECT_NEAR(shown->transform().m11, 2, 1e-9);
    EXPECT_NEAR(shown->opacity(), 1, 1e-9);

    env.advance(25 * kFrame);
    EXPECT_EQ(lightTaps(), 0u);
    EXPECT_TRUE(flight(window));
    // The last frame, at 0.55 s, ends the flight at the end view's centre.
    env.advance(kFrame);
    shown = snap->layer()->presentationLayer();
    EXPECT_NEAR(shown->position().x, 300, 1e-6);
    EXPECT_NEAR(shown->position().y, 120, 1e-6);
    EXPECT_EQ(flight(window), nullptr);
    EXPECT_EQ(lightTaps(), 1u);
    EXPECT_EQ(start->alpha(), 1);
}

TEST_F(ViewUtilsAnimationTest, Arc1RisesSeventyFivePointsBetweenCentresAtOneHeight)
{
    run("globalThis.start = red('start', 20, 400, 40, 40); globalThis.end = red('end', 300, 400, 40, 40)");
    run("utils.animateArc1(start, end, true)");
    EXPECT_EQ(viewFor(run("start"))->alpha(), 0) << "hidden when asked";
    auto snap = flight(window);
    ASSERT_TRUE(snap);
    double highest = 420;
    for (int frame = 0; frame < 33; ++frame) {
        env.advance(kFrame);
        highest = std::min(highest, snap->layer()->presentationLayer()->position().y);
    }
    EXPECT_NEAR(highest, 420 - 75, 0.5);
}

TEST_F(ViewUtilsAnimationTest, Arc1FromAViewWithoutWidthStopsAfterShowingIt)
{
    run("globalThis.start = red('start', 20, 400, 0, 40); globalThis.end = red('end', 300, 400, 40, 40)");
    auto start = viewFor(run("start"));
    start->setAlpha(0.5);
    run("utils.animateArc1(start, end, true)");
    EXPECT_EQ(flight(window), nullptr) << "nothing to snapshot";
    EXPECT_EQ(start->alpha(), 1);
    env.advance(1);
    EXPECT_EQ(lightTaps(), 0u);
}

TEST_F(ViewUtilsAnimationTest, ArcFliesFromAPointToTheViewAndShowsItsAncestors)
{
    run(R"(globalThis.outer = place('outer', 0, 0, 390, 844);
           globalThis.inner = place('inner', 0, 0, 390, 844, outer);
           globalThis.card = red('card', 100, 500, 60, 60, inner);)");
    viewFor(run("outer"))->setAlpha(0.2);
    viewFor(run("inner"))->setAlpha(0);
    // The end is the card's layer position (130, 530) taken as a point of
    // the card's own space, so (230, 1030) in the window, plus the offset.
    run("utils.animateArc(card, 230, 100, 0, 50)");
    auto snap = flight(window);
    ASSERT_TRUE(snap);
    // Straight below the start point: the control point is the start itself
    // and the flight runs straight down.
    for (int frame = 0; frame < 26; ++frame) {
        env.advance(kFrame);
        EXPECT_NEAR(snap->layer()->presentationLayer()->position().x, 230, 1e-9);
    }
    EXPECT_EQ(lightTaps(), 0u);
    // 0.45 s: the last frame.
    env.advance(kFrame);
    EXPECT_NEAR(snap->layer()->presentationLayer()->position().y, 1080, 1e-6);
    EXPECT_EQ(lightTaps(), 1u);
    EXPECT_EQ(flight(window), nullptr);
    EXPECT_EQ(viewFor(run("inner"))->alpha(), 1);
    EXPECT_EQ(viewFor(run("outer"))->alpha(), 1);
    EXPECT_EQ(viewFor(run("card"))->alpha(), 1) << "the view itself is left alone";
}

} // namespace
