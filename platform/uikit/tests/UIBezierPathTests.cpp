/*
 * Checks that UIBezierPath records move, cubic and line elements with their points, and drops a
 * segment added before any move. It also checks that a keyframe animation given the path's CGPath
 * carries a layer's presentation position along the curve by the environment's clock.
 */
#include "platform/uikit/UIBezierPath.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/quartzcore/CALayer.h"

#include <gtest/gtest.h>

namespace {

using Kind = AnimationPath::Element::Kind;

TEST(UIBezierPath, KeepsItsElementsAndPointsAndIgnoresSegmentsBeforeAMove)
{
    auto path = UIBezierPath::create();
    path->addLineToPoint(CGPointMake(5, 5));
    // A segment added before any move has no start and is dropped, leaving the current point at
    // zero.
    EXPECT_TRUE(path->isEmpty()) << "a line without a start";
    EXPECT_EQ(path->currentPoint(), CGPointZero);

    path->moveToPoint(CGPointMake(10, 20));
    // Arguments are the end point, then the two control points, as the element checks below
    // confirm.
    path->addCurveToPoint(CGPointMake(110, 20), CGPointMake(43, -80), CGPointMake(76, -80));
    path->addLineToPoint(CGPointMake(110, 60));

    const auto& elements = path->CGPath().elements;
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].kind, Kind::Move);
    EXPECT_EQ(elements[0].end, CGPointMake(10, 20));
    EXPECT_EQ(elements[1].kind, Kind::Cubic);
    EXPECT_EQ(elements[1].control1, CGPointMake(43, -80));
    EXPECT_EQ(elements[1].control2, CGPointMake(76, -80));
    EXPECT_EQ(elements[1].end, CGPointMake(110, 20));
    EXPECT_EQ(elements[2].kind, Kind::Line);
    // The current point is the end of the last segment added.
    EXPECT_EQ(path->currentPoint(), CGPointMake(110, 60));
}

TEST(UIBezierPath, AKeyframeAnimationFollowsIt)
{
    TestEnvironment env;
    auto path = UIBezierPath::create();
    path->moveToPoint(CGPointMake(0, 100));
    // Control points a third and two thirds along, at the top: the curve's
    // middle is at x = 50, y = 100 + 0.75 * (0 - 100) = 25.
    path->addCurveToPoint(CGPointMake(100, 100), CGPointMake(100.0 / 3, 0), CGPointMake(200.0 / 3, 0));
    auto animation = CAKeyframeAnimation::create("position");
    // With linear timing and a one-second duration, advancing half a second puts the animation at
    // the curve's midpoint computed above.
    animation->setPath(path->CGPath());
    animation->setDuration(1);
    animation->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunction::Name::Linear));
    auto layer = CALayer::create();
    layer->addAnimation(animation, "fly");
    env.advance(0.5);
    // The presentation layer carries the animated value at the environment's current time.
    const CGPoint halfway = layer->presentationLayer()->position();
    EXPECT_NEAR(halfway.x, 50, 1e-6);
    EXPECT_NEAR(halfway.y, 25, 1e-6);
}

} // namespace
