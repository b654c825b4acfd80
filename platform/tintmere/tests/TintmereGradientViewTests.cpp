/*
 * Tests the gradient view inside a 200 x 200 window on a test clock. The tests cover stored
 * values, turning speed and its pause outside a window, the single extra turn of Repeat::Off,
 * fades between lists of every length, drawn pixels and release. Time moves only through
 * env.advance. The expected value for returning to a window assumes frames 1/60 s apart. The pixel
 * helper renders the gradient's layer alone into a fresh transparent 100 x 100 bitmap, so the
 * readings come from the gradient only.
 */
#include "platform/tintmere/TintmereGradientView.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/quartzcore/LayerRenderer.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Transition = TintmereGradientView::Transition;
using Repeat = TintmereGradientView::Repeat;

const UIColor kRed = UIColor::colorWithRed(1, 0, 0, 1);
const UIColor kBlue = UIColor::colorWithRed(0, 0, 1, 1);
const UIColor kGreen = UIColor::colorWithRed(0, 1, 0, 1);

// Allows 0.03 per channel, alpha included, so that small rendering differences in a pixel pass.
void expectColor(RGBAColor actual, RGBAColor expected, const char* where)
{
    EXPECT_NEAR(actual.red, expected.red, 0.03) << where;
    EXPECT_NEAR(actual.green, expected.green, 0.03) << where;
    EXPECT_NEAR(actual.blue, expected.blue, 0.03) << where;
    EXPECT_NEAR(actual.alpha, expected.alpha, 0.03) << where;
}

// A 100 x 100 gradient in a window.
class TintmereGradientViewTest : public ::testing::Test {
protected:
    // The gradient goes into the window at construction, so each test starts with its display link
    // already created.
    TintmereGradientViewTest()
    {
        gradient->setFrame(CGRectMake(0, 0, 100, 100));
        window->addSubview(gradient);
    }

    RGBAColor pixel(double x, double y) const
    {
        auto context = CGContext::createBitmap({ 100, 100 }, 1, CGContext::Opaque::No);
        LayerRenderer::render(*gradient->layer(), context->cairo());
        return context->makeImage()->colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
    }

    TestEnvironment env;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 200, 200));
    std::shared_ptr<TintmereGradientView> gradient = TintmereGradientView::create();
};

} // namespace

TEST_F(TintmereGradientViewTest, KeepsWhatItWasHanded)
{
    // Speed and noise get opposite values, and each must read back exactly, NaN as NaN, because
    // the view stores them unaltered.
    for (double value : { 0.0, -3.0, kNaN, kInfinity, -kInfinity, 1e308 }) {
        gradient->setSpeed(value);
        gradient->setNoise(-value);
        EXPECT_TRUE(std::isnan(value) ? std::isnan(gradient->speed()) : gradient->speed() == value) << value;
        EXPECT_TRUE(std::isnan(value) ? std::isnan(gradient->noise()) : gradient->noise() == -value) << value;
    }
    EXPECT_FALSE(gradient->lastColorSetting());

    // The animated first call is replaced by the second: only the last call is recorded, though
    // both are counted.
    gradient->setColors({ kRed, kBlue }, Transition::Animated, Repeat::On);
    gradient->setColors({ kGreen }, Transition::None, Repeat::Off);
    EXPECT_EQ(gradient->colorSettingCount(), 2);
    ASSERT_TRUE(gradient->lastColorSetting());
    EXPECT_EQ(gradient->lastColorSetting()->colors, std::vector { kGreen });
    EXPECT_EQ(gradient->lastColorSetting()->transition, Transition::None);
    EXPECT_EQ(gradient->lastColorSetting()->repeat, Repeat::Off);
}

TEST_F(TintmereGradientViewTest, TheAxisTurnsWithTheSpeedOnlyWhileInAWindow)
{
    struct Case {
        double speed;
        double turnsPerSecond;
    };
    // Non-finite speeds must leave the axis where it is rather than push the turn or the layer's
    // points to NaN.
    const Case cases[] = {
        { 1, TintmereGradientView::kTurnsPerSecond },
        { 4, 4 * TintmereGradientView::kTurnsPerSecond },
        { -2, -2 * TintmereGradientView::kTurnsPerSecond },
        { 0, 0 },
        { kNaN, 0 },
        { kInfinity, 0 },
        { -kInfinity, 0 },
    };
    gradient->setColors({ kRed, kBlue }, Transition::None, Repeat::On);
    for (const auto& [speed, turnsPerSecond] : cases) {
        gradient->setSpeed(speed);
        // Half a second passes first, so the new speed applies to every frame of the measured
        // second.
        env.advance(0.5);
        const double before = gradient->turn();
        env.advance(1.0);
        // remainder takes the difference to the nearest whole turn, because the view wraps its
        // turn at 1.
        EXPECT_NEAR(std::remainder(gradient->turn() - before - turnsPerSecond, 1.0), 0, 1e-9) << speed;
        EXPECT_TRUE(std::isfinite(gradient->turn())) << speed;
        EXPECT_TRUE(std::isfinite(gradient->gradientLayer()->startPoint().x)) << speed;
    }

    gradient->setSpeed(1);
    // Out of the window the link is gone, and two seconds pass with no change to the turn.
    gradient->removeFromSuperview();
    EXPECT_FALSE(gradient->isMoving());
    const double still = gradient->turn();
    env.advance(2.0);
    EXPECT_EQ(gradient->turn(), still);

    window->addSubview(gradient);
    env.advance(1.0);
    // After re-adding, the first of the 60 frames in that second only records its timestamp, so
    // 59/60 of one second's turn is expected.
    EXPECT_NEAR(gradient->turn() - still, TintmereGradientView::kTurnsPerSecond * (1 - 1.0 / 60), 1e-9)
        << "the time away is not made up; the first frame back only starts the count";
}

TEST_F(TintmereGradientViewTest, WithoutRepeatTheAxisTurnsOnceMoreAndStops)
{
    // At speed -100 a full turn takes 1 / (100 × 0.05) = 0.2 s, so 10 s is far more than enough.
    // The cap leaves a net motion of exactly one turn backwards, which remainder reads as 0.
    gradient->setSpeed(-100);
    gradient->setColors({ kRed, kBlue }, Transition::None, Repeat::Off);
    const double start = gradient->turn();
    env.advance(10.0);
    EXPECT_NEAR(std::remainder(gradient->turn() - start, 1.0), 0, 1e-9);
    const double stopped = gradient->turn();
    env.advance(1.0);
    EXPECT_EQ(gradient->turn(), stopped);

    gradient->setColors({ kRed, kBlue }, Transition::None, Repeat::Off);
    env.advance(0.1);
    // setColors clears the count of turns made, so the axis moves again at once.
    EXPECT_NE(gradient->turn(), stopped) << "new colours give it one more turn";
}

TEST_F(TintmereGradientViewTest, ListsOfAnyLengthFadeAndShowWithoutGaps)
{
    // The lists have zero, one, two and five colours, each faded to each, which covers both the
    // clear case and the single-colour case of the sampling.
    const std::vector<UIColor> lists[] = { {}, { kGreen }, { kRed, kBlue }, { kRed, kGreen, kBlue, kRed, kGreen } };
    for (const auto& from : lists) {
        for (const auto& to : lists) {
            gradient->setColors(from, Transition::None, Repeat::On);
            // Infinite noise is clamped to full sway, and the start point must still come out
            // finite.
            gradient->setNoise(kInfinity);
            gradient->setColors(to, Transition::Animated, Repeat::On);
            EXPECT_TRUE(gradient->isFading());
            env.advance(TintmereGradientView::kTransitionSeconds / 2);
            const auto fading = gradient->gradientLayer()->colors();
            // Halfway through a fade, the layer holds the 16 sampled stops whatever the list
            // lengths.
            EXPECT_EQ(fading.size(), size_t(TintmereGradientView::kTransitionStops));
            for (const auto& color : fading)
                EXPECT_TRUE(color.isFinite()) << from.size() << " to " << to.size();
            env.advance(TintmereGradientView::kTransitionSeconds);
            EXPECT_FALSE(gradient->isFading());
            // Once the fade is over, the layer holds the target list itself.
            EXPECT_EQ(gradient->gradientLayer()->colors().size(), to.size());
            const auto start = gradient->gradientLayer()->startPoint();
            EXPECT_TRUE(std::isfinite(start.x) && std::isfinite(start.y));
        }
    }
}

TEST_F(TintmereGradientViewTest, DrawsItsGradientAndTheFade)
{
    // Speed 0 and noise 0 fix the axis horizontally through the centre, so x alone picks the
    // colour: red at the left, blue at the right and an even mix at x 50.
    gradient->setSpeed(0);
    gradient->setNoise(0);
    gradient->setColors({ kRed, kBlue }, Transition::None, Repeat::On);
    env.advance(0.1);
    expectColor(pixel(1, 50), { 1, 0, 0, 1 }, "left: red");
    expectColor(pixel(50, 50), { 0.5, 0, 0.5, 1 }, "middle: between");
    expectColor(pixel(98, 50), { 0, 0, 1, 1 }, "right: blue");

    gradient->setColors({ kGreen }, Transition::Animated, Repeat::On);
    env.advance(TintmereGradientView::kTransitionSeconds / 2);
    // Red halfway to green is (0.5, 0.5, 0).
    expectColor(pixel(1, 50), { 0.5, 0.5, 0, 1 }, "left halfway to green");
    env.advance(TintmereGradientView::kTransitionSeconds);
    expectColor(pixel(1, 50), { 0, 1, 0, 1 }, "left: green");
    expectColor(pixel(98, 50), { 0, 1, 0, 1 }, "right: green");

    gradient->setColors({}, Transition::None, Repeat::On);
    env.advance(0.1);
    // An empty list gives the layer no colours, which reads as fully clear on the transparent
    // bitmap.
    expectColor(pixel(50, 50), { 0, 0, 0, 0 }, "no colours, nothing drawn");
}

TEST_F(TintmereGradientViewTest, ReleasedInAWindowItsFrameLinkGoesToo)
{
    // An animated setColors followed by a frame ensures that a link and a fade both exist when the
    // last references go.
    gradient->setColors({ kRed, kBlue }, Transition::Animated, Repeat::On);
    env.advance(0.1);
    std::weak_ptr<TintmereGradientView> weak = gradient;
    gradient.reset();
    window.reset();
    // The link holds the view only weakly, so dropping the test's references frees the view, and
    // advancing afterwards must not reach it.
    EXPECT_TRUE(weak.expired());
    env.advance(1.0);
}
