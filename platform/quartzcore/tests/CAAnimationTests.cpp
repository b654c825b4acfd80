/*
 * Checks how layers turn added animations into presented values on a virtual clock. Each case
 * builds a TestEnvironment before any layer, adds animations, advances the clock and reads
 * presentationLayer(). The presented values come from the animations while the model layer keeps
 * its own. Animations are copied when added, so later changes to the caller's object do not reach
 * the layer. Frame scheduling is shared dispatch state, read through framesScheduled() to show
 * that an idle or finished layer asks for no more frames.
 */
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CABase.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CALayer.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Delegate that counts start callbacks and records the finished flag of each stop, so a case can
// check that an animation started once and stopped once, and whether it ran to its end.
struct Stops : CAAnimationDelegate {
    void animationDidStart(CAAnimation&) override { ++starts; }
    void animationDidStop(CAAnimation&, bool finished) override { stops.push_back(finished); }
    int starts = 0;
    std::vector<bool> stops;
};

// Builds an animation from optional ends. Passing std::nullopt leaves that end unset, so the layer
// fills it from the value underneath. The duration defaults to 1 s, which most cases rely on.
std::shared_ptr<CABasicAnimation> basic(const std::string& keyPath, std::optional<AnimationValue> from,
    std::optional<AnimationValue> to, double duration = 1)
{
    auto animation = CABasicAnimation::create(keyPath);
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(duration);
    return animation;
}

// Runs the virtual clock to `seconds` since the test began.
void advanceTo(TestEnvironment& env, double seconds)
{
    // The span is the target minus the clock's current time, so a target already passed gives a
    // negative span.
    env.advance(seconds - env.now());
}

// Only whether a deadline is pending matters; the deadline itself is discarded. A pending deadline
// means some animation still wants frames.
bool framesScheduled()
{
    TimePoint deadline;
    return dispatch::nextDeadline(deadline);
}

} // namespace

TEST(CAMediaTimingFunction, SolvesTheCurveForProgress)
{
    using Name = CAMediaTimingFunction::Name;
    struct Case {
        CAMediaTimingFunction function;
        double x, y;
    };
    // EaseOut mirrors EaseIn: EaseOut(0.5) = 1 − EaseIn(0.5) = 0.6846…, and EaseOut(0.75) = 1 −
    // EaseIn(0.25) = 0.9065…. EaseInEaseOut is symmetric, so 0.5 maps to 0.5. Inputs outside 0…1
    // clamp: −1 gives 0 and 2 gives 1. A NaN input gives 0. A non-finite control point makes the
    // curve linear, so y equals x.
    const Case cases[] = {
        { CAMediaTimingFunction::named(Name::Linear), 0.3, 0.3 },
        { CAMediaTimingFunction::named(Name::EaseIn), 0.25, 0.09346465071882482 },
        { CAMediaTimingFunction::named(Name::EaseIn), 0.5, 0.3153568125725393 },
        { CAMediaTimingFunction::named(Name::EaseOut), 0.5, 0.6846431874274606 },
        { CAMediaTimingFunction::named(Name::EaseOut), 0.75, 0.906535349281175 },
        { CAMediaTimingFunction::named(Name::EaseInEaseOut), 0.25, 0.1291619310473198 },
        { CAMediaTimingFunction::named(Name::EaseInEaseOut), 0.5, 0.5 },
        { CAMediaTimingFunction(0.1, 0.9, 0.2, 1.0), 0.25, 0.8494695047481902 },
        { CAMediaTimingFunction(0.1, 0.9, 0.2, 1.0), 0.75, 0.9949325787041305 },
        { CAMediaTimingFunction(0.42, 0, 0.58, 1), -1, 0 },
        { CAMediaTimingFunction(0.42, 0, 0.58, 1), 2, 1 },
        { CAMediaTimingFunction(0.42, 0, 0.58, 1), kNaN, 0 },
        { CAMediaTimingFunction(kNaN, 0, 0.58, 1), 0.25, 0.25 },
        { CAMediaTimingFunction(kInfinity, 0, 0.58, 1), 0.75, 0.75 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.function.evaluate(c.x), c.y, 1e-9) << "x " << c.x;
}

TEST(CABasicAnimation, PresentsValuesAlongItsTimingCurve)
{
    using Name = CAMediaTimingFunction::Name;
    struct Case {
        std::optional<Name> timing;
        double at, opacity;
    };
    // Opacity 0.2 → 1.0 over 2 s, so the shown value is 0.2 + 0.8 y(t / 2).
    const Case cases[] = {
        { std::nullopt, 0.5, 0.4 },
        { std::nullopt, 1.5, 0.8 },
        { Name::EaseIn, 1.0, 0.2 + 0.8 * 0.3153568125725393 },
        { Name::EaseOut, 1.5, 0.2 + 0.8 * 0.906535349281175 },
        { Name::EaseInEaseOut, 0.5, 0.2 + 0.8 * 0.1291619310473198 },
        { Name::EaseInEaseOut, 1.0, 0.6 },
    };
    // Each case gets a fresh environment, so the clock starts at 0 and `at` is the time since the
    // animation was added. Without a timing function progress is linear: at 0.5 s, 0.2 + 0.8 ×
    // 0.25 = 0.4.
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        auto animation = basic("opacity", 0.2, 1.0, 2);
        if (c.timing)
            animation->setTimingFunction(CAMediaTimingFunction::named(*c.timing));
        layer->addAnimation(animation, "fade");
        advanceTo(env, c.at);
        EXPECT_NEAR(layer->presentationLayer()->opacity(), c.opacity, 1e-9) << "at " << c.at;
        // The model opacity is the default 1, even though the animation ends at 1.0 too.
        EXPECT_EQ(layer->opacity(), 1) << "the model is untouched";
    }
}

TEST(CABasicAnimation, CombinesFromToAndByWithTheValueUnderneath)
{
    struct Case {
        std::optional<AnimationValue> from, to, by;
        CGPoint halfway;
    };
    // The model position is (10, 20).
    const Case cases[] = {
        { CGPoint { 0, 0 }, CGPoint { 100, 100 }, std::nullopt, { 50, 50 } },
        { CGPoint { 0, 0 }, std::nullopt, CGPoint { 40, 0 }, { 20, 0 } },
        { std::nullopt, CGPoint { 100, 100 }, CGPoint { 40, 40 }, { 80, 80 } },
        { CGPoint { 0, 0 }, std::nullopt, std::nullopt, { 5, 10 } },
        { std::nullopt, CGPoint { 30, 40 }, std::nullopt, { 20, 30 } },
        { std::nullopt, std::nullopt, CGPoint { 10, -20 }, { 15, 10 } },
        { std::nullopt, std::nullopt, std::nullopt, { 10, 20 } },
        // Values that cannot be shown leave the value underneath.
        { CGPoint { 0, 0 }, 5.0, std::nullopt, { 10, 20 } },
        { CGPoint { 0, 0 }, CGPoint { kNaN, 0 }, std::nullopt, { 10, 20 } },
        { CGPoint { 0, 0 }, CGPoint { kInfinity, 0 }, std::nullopt, { 10, 20 } },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        layer->setPosition({ 10, 20 });
        auto animation = CABasicAnimation::create("position");
        animation->setFromValue(c.from);
        animation->setToValue(c.to);
        animation->setByValue(c.by);
        animation->setDuration(1);
        // No key, so this animation is not listed in animationKeys but still drives the
        // presentation.
        layer->addAnimation(animation);
        env.advance(0.5);
        EXPECT_EQ(layer->presentationLayer()->position(), c.halfway) << "expected " << c.halfway;
    }
}

TEST(CABasicAnimation, AnimatesEachKindOfValue)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    layer->setTransform(CATransform3DMakeTranslation(10, 0, 0));
    // The bounds run halfway from (0,0,100,50) to (10,10,200,150), which gives (5,5,150,100). The
    // frame later checks this size.
    layer->addAnimation(basic("bounds", CGRect { { 0, 0 }, { 100, 50 } }, CGRect { { 10, 10 }, { 200, 150 } }));
    layer->addAnimation(basic("backgroundColor", std::nullopt, RGBAColor { 1, 0.5, 0, 1 }));
    // A scale key path and a whole-transform animation on the same layer combine. The expectation
    // below shows the scale applied after the translation.
    layer->addAnimation(basic("transform.scale", 1.0, 3.0));
    auto moved = CABasicAnimation::create("transform");
    moved->setByValue(CATransform3DMakeTranslation(0, 40, 0));
    moved->setDuration(1);
    layer->addAnimation(moved);
    env.advance(0.5);

    auto shown = layer->presentationLayer();
    EXPECT_EQ(shown->bounds(), CGRectMake(5, 5, 150, 100));
    ASSERT_TRUE(shown->backgroundColor());
    // With no model colour the from-value is transparent black, so halfway to (1, 0.5, 0, 1) every
    // channel, alpha included, is halved.
    EXPECT_EQ(*shown->backgroundColor(), (RGBAColor { 0.5, 0.25, 0, 0.5 })) << "from clear, as no colour shows";
    // Halfway to the translation (10, 40), then scaled by 2 on top of it.
    EXPECT_EQ(shown->transform(), CATransform3DScale(CATransform3DMakeTranslation(10, 20, 0), 2, 2, 2));
    EXPECT_EQ(layer->transform(), CATransform3DMakeTranslation(10, 0, 0));
    // The presentation's geometry goes through the presented transform.
    auto same = CALayer::create();
    same->setBounds(shown->bounds());
    same->setTransform(shown->transform());
    EXPECT_EQ(shown->frame(), same->frame());
    // The bounds 150×100 scaled by 2 give 300×200; the translation moves the frame but does not
    // resize it.
    EXPECT_EQ(shown->frame().size, CGSizeMake(300, 200));
}

TEST(CABasicAnimation, RefusesNonFiniteTimes)
{
    TestEnvironment env;
    // NaN duration and infinite begin time are both stored as 0, and so is a negative duration
    // below.
    auto animation = basic("opacity", 0.0, 1.0, kNaN);
    animation->setBeginTime(kInfinity);
    EXPECT_EQ(animation->duration(), 0);
    EXPECT_EQ(animation->beginTime(), 0);
    animation->setDuration(-3);
    EXPECT_EQ(animation->duration(), 0);

    auto layer = CALayer::create();
    layer->addAnimation(animation); // 0.25 s from now, the default
    env.advance(0.15);
    // A zero duration runs for 0.25 s, so 0.15 s in is 0.6 of the way, and opacity 0 → 1 shows
    // 0.6.
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.6);
}

TEST(CAKeyframeAnimation, FollowsKeyTimesAndSegmentTimings)
{
    using Mode = CAKeyframeAnimation::CalculationMode;
    struct Case {
        Mode mode;
        std::vector<double> keyTimes;
        bool easeSecondGap;
        double at, value;
    };
    // Values 0, 10, 30 over 1 s.
    const Case cases[] = {
        { Mode::Linear, {}, false, 0.25, 5 },
        { Mode::Linear, {}, false, 0.75, 20 },
        { Mode::Linear, { 0, 0.8, 1 }, false, 0.4, 5 },
        { Mode::Linear, { 0, 0.8, 1 }, false, 0.9, 20 },
        { Mode::Linear, { 0, 0.4, 1 }, true, 0.55, 10 + 20 * 0.1291619310473198 },
        { Mode::Linear, { 0, 0.25, 0.75 }, true, 0.5, 10 + 20 * 0.5 },
        { Mode::Linear, { 0, 0.25, 0.75 }, false, 0.9, 30 },
        // Key times that do not fit are ignored: spaced evenly instead.
        { Mode::Linear, { 0, 1 }, false, 0.25, 5 },
        { Mode::Linear, { 0, kNaN, 1 }, false, 0.25, 5 },
        { Mode::Linear, { 0, 0.9, 0.5 }, false, 0.25, 5 },
        { Mode::Discrete, {}, false, 0.25, 0 },
        { Mode::Discrete, {}, false, 0.5, 10 },
        { Mode::Discrete, {}, false, 0.7, 30 },
        { Mode::Discrete, { 0, 0.1, 0.2, 1 }, false, 0.15, 10 },
        { Mode::Discrete, { 0, 0.1, 0.2, 1 }, false, 0.5, 30 },
        { Mode::Discrete, { 0, 0.5, 0.9 }, false, 0.75, 10 },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        auto animation = CAKeyframeAnimation::create("opacity");
        animation->setValues({ 0.0, 10.0, 30.0 });
        animation->setKeyTimes(c.keyTimes);
        animation->setCalculationMode(c.mode);
        animation->setDuration(1);
        if (c.easeSecondGap)
            animation->setTimingFunctions({ CAMediaTimingFunction::named(CAMediaTimingFunction::Name::Linear),
                CAMediaTimingFunction::named(CAMediaTimingFunction::Name::EaseInEaseOut) });
        layer->addAnimation(animation);
        env.advance(c.at);
        EXPECT_NEAR(layer->presentationLayer()->opacity(), c.value, 1e-9) << "at " << c.at;
    }
}

TEST(CAKeyframeAnimation, MovesAlongAPath)
{
    AnimationPath path;
    path.moveTo({ 0, 0 }).lineTo({ 100, 0 }).curveTo({ 100, 100 }, { 150, 0 }, { 150, 100 });
    struct Case {
        double at;
        CGPoint position;
    };
    // Two segments over 2 s: the line in the first second, the curve in the second.
    const Case cases[] = {
        { 0.5, { 50, 0 } },
        { 1.0, { 100, 0 } },
        // At t = 1/2 the cubic is (p0 + 3 c1 + 3 c2 + p3) / 8.
        { 1.5, { 137.5, 50 } },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        auto animation = CAKeyframeAnimation::create("position");
        animation->setValues({ CGPoint { -1, -1 } }); // the path wins
        animation->setPath(path);
        animation->setDuration(2);
        layer->addAnimation(animation);
        env.advance(c.at);
        EXPECT_EQ(layer->presentationLayer()->position(), c.position) << "at " << c.at;
    }
}

TEST(CAAnimationGroup, RunsChildrenOnItsTimeLineCutAtItsDuration)
{
    struct Case {
        double childBegin, childDuration, at;
        std::optional<double> opacity; // null: the model's 1
    };
    // Opacity 0 → 0.8 in a 2 s group.
    const Case cases[] = {
        { 0, 0, 1.0, 0.4 }, // a child without a duration lasts as long as the group
        { 0, 0, 1.5, 0.6 },
        { 0.5, 1, 1.0, 0.4 },
        { 0.5, 1, 0.25, std::nullopt },
        { 0.5, 1, 1.75, std::nullopt },
        { 0, 4, 1.0, 0.2 },
        { 0, 4, 2.5, std::nullopt }, // cut off when the group ends
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        auto child = basic("opacity", 0.0, 0.8, c.childDuration);
        child->setBeginTime(c.childBegin);
        auto group = CAAnimationGroup::create();
        // The null entry is tolerated and animates nothing.
        group->setAnimations({ child, nullptr });
        group->setDuration(2);
        layer->addAnimation(group);
        child->setToValue(100.0); // the layer holds a copy
        env.advance(c.at);
        EXPECT_NEAR(layer->presentationLayer()->opacity(), c.opacity.value_or(1), 1e-9) << "at " << c.at;
    }
}

TEST(CAAnimation, FillModeAndRemovalDecideWhatStaysAfterTheEnd)
{
    using Fill = CAAnimation::FillMode;
    struct Case {
        Fill fill;
        bool removedOnCompletion;
        double shownAfter;
        bool keptKey;
    };
    // Removal on completion wins over a Forwards fill: the key goes and the model's 1 shows. Kept
    // with fill Removed, the key stays listed but the model shows. Only a kept animation with a
    // forwards fill (Forwards or Both) holds its end value, 0.3. In every case the delegate sees
    // one start and one finished stop.
    const Case cases[] = {
        { Fill::Removed, true, 1, false },
        { Fill::Forwards, true, 1, false },
        { Fill::Removed, false, 1, true },
        { Fill::Forwards, false, 0.3, true },
        { Fill::Both, false, 0.3, true },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto layer = CALayer::create();
        auto animation = basic("opacity", 0.0, 0.3);
        animation->setFillMode(c.fill);
        animation->setRemovedOnCompletion(c.removedOnCompletion);
        auto delegate = std::make_shared<Stops>();
        animation->setDelegate(delegate);
        layer->addAnimation(animation, "fade");
        env.advance(2.0);
        EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), c.shownAfter);
        EXPECT_EQ(layer->animationKeys(), c.keptKey ? std::vector<std::string> { "fade" } : std::vector<std::string> {});
        EXPECT_EQ(delegate->starts, 1);
        EXPECT_EQ(delegate->stops, std::vector<bool> { true });
        EXPECT_FALSE(framesScheduled()) << "an ended animation needs no frames";
    }
}

TEST(CAAnimation, FillBackwardsShowsTheStartBeforeTheBegin)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    auto waiting = basic("opacity", 0.2, 0.4);
    waiting->setBeginTime(1.0);
    auto filled = basic("position", CGPoint { 5, 5 }, CGPoint { 7, 7 });
    filled->setBeginTime(1.0);
    filled->setFillMode(CAAnimation::FillMode::Backwards);
    layer->addAnimation(waiting);
    layer->addAnimation(filled);
    // Both animations begin at 1.0 s. Before that only the one with a Backwards fill shows its
    // from-value; the other leaves the model's opacity 1.
    env.advance(0.5);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 1);
    EXPECT_EQ(layer->presentationLayer()->position(), (CGPoint { 5, 5 }));
    env.advance(1.0);
    // At 1.5 s the unfilled one is 0.5 s into its 1 s run, so 0.2 → 0.4 shows 0.3.
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.3);
}

TEST(CALayerAnimations, KeysReplaceAndRemove)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    auto first = std::make_shared<Stops>();
    auto fade = basic("opacity", 0.0, 1.0);
    fade->setDelegate(first);
    layer->addAnimation(fade, "fade");
    layer->addAnimation(basic("position", CGPoint { 0, 0 }, CGPoint { 10, 10 }), "move");
    layer->addAnimation(basic("bounds", CGRectZero, CGRectMake(0, 0, 10, 10)));
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "fade", "move" })) << "an animation without a key is not listed";

    auto replacement = basic("opacity", 0.5, 0.5);
    // Replacing a key stops the old animation with finished false and moves the key to the end of
    // the list.
    layer->addAnimation(replacement, "fade");
    EXPECT_EQ(first->stops, std::vector<bool> { false }) << "the replaced one stops unfinished";
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "move", "fade" }));
    ASSERT_TRUE(layer->animationForKey("fade"));
    EXPECT_NE(layer->animationForKey("fade"), replacement) << "the layer keeps a copy";
    EXPECT_FALSE(layer->animationForKey(""));
    env.advance(0.5);
    // From and to are both 0.5, so any time within the run shows 0.5.
    EXPECT_EQ(layer->presentationLayer()->opacity(), 0.5);

    // Removal takes effect on the next frame, which is why the presentation is read only after a
    // 1/60 s advance. Removing an absent key changes nothing.
    layer->removeAnimationForKey("fade");
    layer->removeAnimationForKey("absent");
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "move" });
    env.advance(1.0 / 60);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 1) << "the next frame shows the model again";

    // This also drops the keyless bounds animation; after the next frame the bounds show the
    // model's CGRectZero and no frames remain scheduled.
    layer->removeAllAnimations();
    EXPECT_TRUE(layer->animationKeys().empty());
    env.advance(1.0 / 60);
    EXPECT_EQ(layer->presentationLayer()->bounds(), CGRectZero);
    EXPECT_FALSE(framesScheduled());
}

TEST(CALayerAnimations, PresentationIsTheModelWhenIdleAndNoFramesAreScheduled)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    layer->setPosition({ 3, 4 });
    layer->setOpacity(0.5);
    EXPECT_EQ(layer->presentationLayer()->position(), (CGPoint { 3, 4 }));
    // A layer that has never animated schedules no frames, and its presentation reads the model
    // values.
    EXPECT_FALSE(framesScheduled());

    layer->addAnimation(basic("position", CGPoint { 0, 0 }, CGPoint { 10, 10 }));
    EXPECT_TRUE(framesScheduled());
    env.advance(0.5);
    EXPECT_EQ(layer->presentationLayer()->position(), (CGPoint { 5, 5 }));
    layer->setBounds(CGRectMake(0, 0, 8, 8));
    EXPECT_EQ(layer->presentationLayer()->bounds(), CGRectMake(0, 0, 8, 8)) << "keys not animated show the model";

    // At 1.5 s the 1 s animation has ended and been removed, so frames stop. The presentation is a
    // separate object that carries the model's values.
    env.advance(1.0);
    EXPECT_FALSE(framesScheduled());
    auto shown = layer->presentationLayer();
    EXPECT_EQ(shown->position(), (CGPoint { 3, 4 }));
    EXPECT_EQ(shown->opacity(), 0.5);
    EXPECT_NE(shown, layer);
}

TEST(CALayerAnimations, LeavingTheTreeStopsTheAnimationsOfTheSubtree)
{
    TestEnvironment env;
    auto root = CALayer::create();
    auto parent = CALayer::create();
    auto child = CALayer::create();
    auto bystander = CALayer::create();
    root->addSublayer(parent);
    root->addSublayer(bystander);
    parent->addSublayer(child);
    auto stops = std::make_shared<Stops>();
    auto animation = basic("opacity", 0.0, 1.0);
    animation->setDelegate(stops);
    child->addAnimation(animation, "fade");
    // The same animation object goes to two layers, and each layer gets its own copy. The shared
    // delegate therefore records only the child's stop.
    bystander->addAnimation(animation, "fade");
    env.advance(0.25);

    // Removing `parent` also removes its sublayer's animations, reporting them unfinished. The
    // bystander in the same root keeps its own.
    parent->removeFromSuperlayer();
    EXPECT_TRUE(child->animationKeys().empty());
    EXPECT_EQ(bystander->animationKeys(), std::vector<std::string> { "fade" });
    EXPECT_EQ(stops->stops, std::vector<bool> { false });
}

TEST(CALayerAnimations, GradientPointsAnimateAndThePresentationKeepsTheGradient)
{
    TestEnvironment env;
    auto layer = CAGradientLayer::create();
    layer->setType(CAGradientLayer::Type::Radial);
    layer->setColors({ { 1, 0, 0, 1 }, { 0, 0, 1, 1 } });
    layer->setLocations(std::vector<double> { 0, 0.9 });
    layer->setStartPoint({ 1, 1 });
    layer->setEndPoint({ 1, 2 });
    layer->addAnimation(basic("startPoint", CGPoint { 0, 0 }, CGPoint { 1, 1 }), "startPoint");
    layer->addAnimation(basic("endPoint", CGPoint { 0, 1 }, CGPoint { 1, 2 }), "endPoint");
    // A scalar cannot animate a point, so this one is ignored. It has its own key, so it does not
    // replace the real startPoint animation.
    layer->addAnimation(basic("startPoint", 0.5, 1.0), "wrong type");
    advanceTo(env, 0.5);

    auto shown = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->startPoint(), (CGPoint { 0.5, 0.5 }));
    EXPECT_EQ(shown->endPoint(), (CGPoint { 0.5, 1.5 }));
    // The presentation is still a gradient layer and copies the gradient's unanimated properties
    // from the model.
    EXPECT_EQ(shown->type(), CAGradientLayer::Type::Radial);
    EXPECT_EQ(shown->colors(), layer->colors());
    EXPECT_EQ(shown->locations(), layer->locations());
    EXPECT_EQ(layer->startPoint(), (CGPoint { 1, 1 })) << "the model is untouched";

    advanceTo(env, 2);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer())->startPoint(), (CGPoint { 1, 1 }));
}

// A move that replaces a running one reads where the old one was shown and
// carries on from there, without a jump to either model value.
TEST(CALayerAnimations, RemovingAllAnimationsKeepsWhatWasLastShownForTheNextMove)
{
    TestEnvironment env;
    auto layer = CAGradientLayer::create();
    // Reads what is shown, removes every animation, and checks that the presentation still gives
    // the same point until a frame runs. It then animates from that point to `to` and keeps the
    // end with a Forwards fill. The model is set to `to` so that it agrees with the animation's
    // end.
    auto move = [&](CGPoint to) {
        auto shown = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer());
        layer->removeAllAnimations();
        const CGPoint from = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer())->startPoint();
        EXPECT_EQ(from, shown->startPoint()) << "removing changes nothing shown until the next frame";
        auto animation = basic("startPoint", from, to);
        animation->setRemovedOnCompletion(false);
        animation->setFillMode(CAAnimation::FillMode::Forwards);
        layer->setStartPoint(to);
        layer->addAnimation(animation, "startPoint");
    };
    layer->setStartPoint({ 0, 0 });
    move({ 1, 0 });
    advanceTo(env, 0.75);
    auto shown = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer());
    EXPECT_DOUBLE_EQ(shown->startPoint().x, 0.75);

    move({ 0, 0 });
    advanceTo(env, 0.75 + 1.0 / 60);
    shown = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer());
    // The second move runs from 0.75 to 0 over 1 s; one frame in, it has covered 0.75/60.
    EXPECT_NEAR(shown->startPoint().x, 0.75 - 0.75 / 60, 1e-9);
    advanceTo(env, 3);
    shown = std::dynamic_pointer_cast<CAGradientLayer>(layer->presentationLayer());
    EXPECT_EQ(shown->startPoint(), (CGPoint { 0, 0 }));
}

TEST(CALayerAnimations, MediaTimeIsTheInjectedClocks)
{
    TestEnvironment env;
    env.advance(1.25);
    // Media time is the test clock's, so exact equality holds.
    EXPECT_EQ(CACurrentMediaTime(), 1.25);
    EXPECT_EQ(CACurrentMediaTime(), env.now());
}

// A busy main thread: the clock has passed the next frame's time when the
// work that adds the animation runs, so that frame runs late, at its own
// (earlier) time. It shows the animation's start, not the model values.
TEST(CALayerAnimations, ALateFrameShowsTheStartOfAnAnimationAddedAfterItsTime)
{
    constexpr double kFrame = 1.0 / 60;
    // Each lateness is in frames: the clock jumps past the pending frame's time by that many
    // frames before the animation is added.
    for (const double late : { 1.0, 1.5, 3.0 }) {
        SCOPED_TRACE(late);
        TestEnvironment env;
        // Something else keeps the frames coming.
        auto busy = CALayer::create();
        busy->addAnimation(basic("opacity", 0.0, 1.0, 10));
        env.advance(3 * kFrame);

        // Setting the clock directly, unlike advance, runs no tasks, so the overdue frame is still
        // pending when the fade is added.
        env.clock().set(env.clock().now() + durationFromSeconds(late * kFrame));
        auto layer = CALayer::create();
        auto delegate = std::make_shared<Stops>();
        auto fade = basic("opacity", 0.2, 1.0, 1);
        fade->setDelegate(delegate);
        layer->addAnimation(fade, "fade");
        // Running the queued work runs the overdue frame, which starts the fade. Advancing by 0
        // then runs anything due at the current time.
        env.runUntilIdle();
        env.advance(0.0);
        EXPECT_EQ(delegate->starts, 1);
        const double first = layer->presentationLayer()->opacity();
        EXPECT_GE(first, 0.2);
        // One frame is 1/60 s, during which the fade gains 0.8/60.
        EXPECT_LT(first, 0.2 + 0.8 * kFrame) << "at most a frame in";
        env.advance(0.5);
        // Half a second later the fade should be near 0.2 + 0.8 × 0.5 = 0.6. The ±0.05 window
        // leaves room for the start offset.
        EXPECT_GT(layer->presentationLayer()->opacity(), 0.55);
        EXPECT_LT(layer->presentationLayer()->opacity(), 0.65);
    }
}
