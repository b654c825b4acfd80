#include "Vorn/GenieEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Where `transform` puts the point (x, y, 0), perspective divide included.
CGPoint project(const CATransform3D& t, double x, double y)
{
    const double w = x * t.m14 + y * t.m24 + t.m44;
    return { (x * t.m11 + y * t.m21 + t.m41) / w, (x * t.m12 + y * t.m22 + t.m42) / w };
}

void expectMapsOnto(const CATransform3D& t, CGSize size, const Trapezoid& trapezoid, double tolerance = 1e-9)
{
    const std::pair<CGPoint, CGPoint> corners[] = {
        { project(t, 0, 0), trapezoid.a },
        { project(t, size.width, 0), trapezoid.b },
        { project(t, 0, size.height), trapezoid.c },
        { project(t, size.width, size.height), trapezoid.d },
    };
    for (const auto& [got, expected] : corners) {
        EXPECT_NEAR(got.x, expected.x, tolerance);
        EXPECT_NEAR(got.y, expected.y, tolerance);
    }
}

Trapezoid rectangle(double x, double y, double width, double height)
{
    return { { x, y }, { x + width, y }, { x, y + height }, { x + width, y + height } };
}

TEST(GenieGeometryTest, TransformMapsTheStripsCornersOntoTheTrapezoid)
{
    const struct {
        CGSize size;
        Trapezoid trapezoid;
    } cases[] = {
        { { 100, 10 }, rectangle(145, 462, 100, 10) },
        { { 100, 10 }, rectangle(175, -164, 40, 4) },
        { { 10, 50 }, { { 3, 4 }, { 20, 1 }, { 0, 60 }, { 14, 40 } } },
        { { 300, 10 }, { { 0, 0 }, { 300, 5 }, { 20, 10 }, { 250, 40 } } },
    };
    for (const auto& c : cases) {
        const auto t = transformOntoTrapezoid(c.size, c.trapezoid);
        EXPECT_EQ(t.m13, 0);
        EXPECT_EQ(t.m23, 0);
        EXPECT_EQ(t.m33, 1);
        EXPECT_EQ(t.m44, 1);
        expectMapsOnto(t, c.size, c.trapezoid);
    }
}

TEST(GenieGeometryTest, ANearZeroDenominatorIsReplacedBySignedMinimum)
{
    // b, c and d on one line, a off it: D0 is 0, so D becomes -0.0001, the
    // translation (scaled by D0 / D) vanishes and the other entries take
    // D's sign: m14 = h ((y3 - y2)(x1 - x0) + (x2 - x3)(y1 - y0)) / D
    // = 10 (1 * -5 + -1 * 0) / -0.0001.
    const auto collapsed = transformOntoTrapezoid({ 10, 10 }, { { 5, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 } });
    for (double entry : { collapsed.m11, collapsed.m12, collapsed.m14, collapsed.m21, collapsed.m22, collapsed.m24 })
        EXPECT_TRUE(std::isfinite(entry));
    EXPECT_EQ(collapsed.m41, 0);
    EXPECT_EQ(collapsed.m42, 0);
    EXPECT_NEAR(collapsed.m14, 500000, 1e-6);
    // m24 = w ((y3 - y1)(x0 - x2) + (x3 - x1)(y2 - y0)) / D = 10 (2 * 4 + 2 * 1) / -0.0001.
    EXPECT_NEAR(collapsed.m24, -1000000, 1e-6);

    // A tiny D0 keeps its sign: the translation m41 = x0 D0 / D is then
    // x0 * 1e-8 whichever the sign. A 0.001-point strip onto a copy of
    // itself at (5, 7) has D0 = -1e-12; onto its mirror image along the
    // diagonal, +1e-12.
    const struct {
        const char* what;
        Trapezoid trapezoid;
    } tiny[] = {
        { "negative", { { 5, 7 }, { 5.001, 7 }, { 5, 7.001 }, { 5.001, 7.001 } } },
        { "positive", { { 5, 7 }, { 5, 7.001 }, { 5.001, 7 }, { 5.001, 7.001 } } },
    };
    for (const auto& [what, trapezoid] : tiny) {
        const auto t = transformOntoTrapezoid({ 0.001, 0.001 }, trapezoid);
        EXPECT_NEAR(t.m41, 5e-8, 1e-12) << what;
        EXPECT_NEAR(t.m42, 7e-8, 1e-12) << what;
    }
}

TEST(GenieGeometryTest, CurvePointSolvesTheAxisWithThreeNewtonSteps)
{
    // Values worked out separately for the curve (0, 0) -> (100, 100) along y.
    const struct {
        double axisPosition;
        double cross;
    } cases[] = {
        { 0, 0 },
        { 25, 10.589254301520354 },
        { 50, 50 },
        { 90, 98.53781140366296 },
        { 100, 100 },
    };
    for (const auto& c : cases) {
        const auto point = curvePoint(RectEdge::Top, { 0, 0 }, { 100, 100 }, c.axisPosition);
        EXPECT_EQ(point.y, c.axisPosition);
        EXPECT_NEAR(point.x, c.cross, 1e-12) << c.axisPosition;
    }
    // Along x the roles swap.
    const auto sideways = curvePoint(RectEdge::Right, { 0, 0 }, { 100, 100 }, 25);
    EXPECT_EQ(sideways.x, 25);
    EXPECT_NEAR(sideways.y, 10.589254301520354, 1e-12);
}

TEST(GenieGeometryTest, ACurveWithoutExtentAlongTheAxisGivesItsEnd)
{
    const auto point = curvePoint(RectEdge::Bottom, { 245, -160 }, { 215, -160 }, -160);
    EXPECT_EQ(point.x, 215);
    EXPECT_EQ(point.y, -160);
}

TEST(GenieGeometryTest, SmoothstepClampsAndEases)
{
    const std::pair<double, double> cases[] = { { -1, 0 }, { 0, 0 }, { 0.25, 0.15625 }, { 0.5, 0.5 }, { 1, 1 }, { 3, 1 } };
    for (const auto& [x, expected] : cases)
        EXPECT_DOUBLE_EQ(smoothstep(x), expected) << x;
}

TEST(GenieGeometryTest, EdgesHaveTheirSegmentsNamesAndOpposites)
{
    const CGRect r = CGRectMake(1, 2, 10, 20);
    const struct {
        RectEdge edge;
        CGPoint a, b;
        const char* name;
        RectEdge opposite;
    } cases[] = {
        { RectEdge::Top, { 1, 2 }, { 11, 2 }, "top", RectEdge::Bottom },
        { RectEdge::Left, { 1, 22 }, { 1, 2 }, "left", RectEdge::Right },
        { RectEdge::Bottom, { 11, 22 }, { 1, 22 }, "bottom", RectEdge::Top },
        { RectEdge::Right, { 11, 2 }, { 11, 22 }, "right", RectEdge::Left },
    };
    for (const auto& c : cases) {
        const auto segment = edgeSegment(c.edge, r);
        EXPECT_EQ(segment.a, c.a);
        EXPECT_EQ(segment.b, c.b);
        EXPECT_STREQ(consoleName(c.edge), c.name);
        EXPECT_EQ(oppositeEdge(c.edge), c.opposite);
        EXPECT_EQ(rectEdgeFromRawValue(static_cast<long>(c.edge)), c.edge);
    }
    EXPECT_EQ(rectEdgeFromRawValue(4), std::nullopt);
    EXPECT_EQ(rectEdgeFromRawValue(-1), std::nullopt);
}

// The export's case: a view on a 390-point-wide screen pouring through the
// bottom edge of a 40 by 40 rect 200 points above the screen.
const CGRect kDestination = CGRectMake(175, -200, 40, 40);

TEST(GenieGeometryTest, RefusalAndOverlapFollowTheBottomEdges)
{
    const struct {
        CGRect source;
        GenieCheck expected;
    } cases[] = {
        { CGRectMake(145, 372, 100, 100), GenieCheck::Proceed },
        { CGRectMake(145, -300, 100, 100), GenieCheck::Refuse }, // bottom at -200, above -160
        { CGRectMake(145, -180, 100, 100), GenieCheck::ProceedWithOverlap }, // top above -160, bottom below
        { CGRectMake(145, -160, 100, 100), GenieCheck::Proceed }, // top exactly on the line
        { CGRectMake(145, -260, 100, 100), GenieCheck::ProceedWithOverlap }, // bottom exactly on the line
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkGenie(RectEdge::Bottom, c.source, kDestination, c.source.size.height), c.expected) << c.source;
}

std::vector<CGSize> strips(std::vector<double> heights, double width = 100)
{
    std::vector<CGSize> sizes;
    for (double h : heights)
        sizes.push_back({ width, h });
    return sizes;
}

TEST(GenieGeometryTest, AHundredPointViewPoursIntoTheRectOverNinetyFrames)
{
    const CGRect view = CGRectMake(145, 372, 100, 100);
    const auto sizes = strips(std::vector<double>(10, 10));
    const auto frames = genieFrames(RectEdge::Bottom, view, kDestination, sizes, 1.5);
    ASSERT_EQ(frames.size(), 10u);
    for (const auto& list : frames)
        ASSERT_EQ(list.size(), 90u);

    for (size_t j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        // Frame 0 shows each strip exactly in its place in the view.
        expectMapsOnto(frames[j][0], sizes[j], rectangle(145, 372 + 10.0 * j, 100, 10));
        // From t = 0.4 (frame 36 of 0...89) on nothing moves, and the view
        // is squeezed into the rect, 4 points per strip.
        for (size_t i = 36; i < 90; ++i)
            ASSERT_EQ(frames[j][i], frames[j][89]) << i;
        EXPECT_NE(frames[j][35], frames[j][36]);
        expectMapsOnto(frames[j][89], sizes[j], rectangle(175, -200 + 4.0 * j, 40, 4));
    }

    // Before the slide starts (t < 0.3, frames up to 26) the front stays at
    // the view's bottom edge while the curves bend: the bottom strip's
    // bottom corners stay on y 472.
    for (size_t i : { 0, 10, 26 }) {
        const auto bottomLeft = project(frames[9][i], 0, 10);
        EXPECT_NEAR(bottomLeft.y, 472, 1e-9) << i;
    }
    EXPECT_LT(project(frames[9][27], 0, 10).y, 472 - 1e-6);
    // The curves bend toward the rect: halfway up, the strips' left side has
    // moved right of the view's left edge by the time the curves are bent.
    EXPECT_GT(project(frames[0][20], 0, 0).x, 145);
}

TEST(GenieGeometryTest, ANinetyFivePointViewEndsWithAFivePointStrip)
{
    auto heights = std::vector<double>(9, 10);
    heights.push_back(5);
    const auto sizes = strips(heights);
    const auto frames = genieFrames(RectEdge::Bottom, CGRectMake(145, 372, 100, 95), kDestination, sizes, 1.5);
    ASSERT_EQ(frames.size(), 10u);
    expectMapsOnto(frames[9][0], sizes[9], rectangle(145, 462, 100, 5));
    // Squeezed in proportion to the whole 95 points: the last strip takes
    // 40 * 5 / 95 at the rect's bottom edge, the others 40 * 10 / 95 each.
    expectMapsOnto(frames[9][89], sizes[9], rectangle(175, -160 - 40.0 * 5 / 95, 40, 40.0 * 5 / 95));
    expectMapsOnto(frames[0][89], sizes[0], rectangle(175, -200, 40, 40.0 * 10 / 95));
}

TEST(GenieGeometryTest, EveryEdgeStartsInPlaceAndEndsInTheRect)
{
    const CGRect view = CGRectMake(100, 100, 30, 30);
    const struct {
        RectEdge edge;
        CGRect destination;
        bool vertical;
    } cases[] = {
        { RectEdge::Top, CGRectMake(300, 400, 20, 20), true },
        { RectEdge::Bottom, CGRectMake(0, 0, 20, 20), true },
        { RectEdge::Left, CGRectMake(400, 300, 20, 20), false },
        { RectEdge::Right, CGRectMake(0, 0, 20, 20), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(consoleName(c.edge));
        const auto sizes = c.vertical ? strips({ 10, 10, 10 }, 30) : std::vector<CGSize>(3, CGSize { 10, 30 });
        ASSERT_EQ(checkGenie(c.edge, view, c.destination, 30), GenieCheck::Proceed);
        const auto frames = genieFrames(c.edge, view, c.destination, sizes, 1);
        for (size_t j = 0; j < 3; ++j) {
            const double offset = 10.0 * j;
            expectMapsOnto(frames[j][0], sizes[j],
                c.vertical ? rectangle(100, 100 + offset, 30, 10) : rectangle(100 + offset, 100, 10, 30));
            const double squeezed = 20.0 * j / 3;
            const auto& d = c.destination;
            expectMapsOnto(frames[j].back(), sizes[j],
                c.vertical ? rectangle(d.origin.x, d.origin.y + squeezed, 20, 20.0 / 3)
                           : rectangle(d.origin.x + squeezed, d.origin.y, 20.0 / 3, 20));
        }
    }
}

TEST(GenieGeometryTest, DurationsWithoutTwoFramesGiveNoFrames)
{
    const auto sizes = strips({ 10 });
    for (double duration : { 0.0, 1.0 / 60, -1.0, std::nan("") })
        for (const auto& list : genieFrames(RectEdge::Bottom, CGRectMake(0, 0, 100, 10), kDestination, sizes, duration))
            EXPECT_TRUE(list.empty()) << duration;
    EXPECT_EQ(genieFrames(RectEdge::Bottom, CGRectMake(0, 0, 100, 10), kDestination, sizes, 2.0 / 60)[0].size(), 2u);
}

TEST(GenieGeometryTest, TheFinalTransformLaysTheFrameOntoTheRect)
{
    const CGRect frame = CGRectMake(145, 372, 100, 100);
    const auto transform = transformLayingFrameOntoRect(frame, kDestination);
    // Views transform about their centre.
    const CGPoint centre { CGRectGetMidX(frame), CGRectGetMidY(frame) };
    const auto laid = CGRectOffset(CGRectApplyAffineTransform(CGRectMake(-50, -50, 100, 100), transform), centre.x, centre.y);
    EXPECT_NEAR(laid.origin.x, 175, 1e-9);
    EXPECT_NEAR(laid.origin.y, -200, 1e-9);
    EXPECT_NEAR(laid.size.width, 40, 1e-9);
    EXPECT_NEAR(laid.size.height, 40, 1e-9);

    for (const CGRect empty : { CGRectMake(10, 10, 0, 50), CGRectMake(10, 10, 50, 0) })
        EXPECT_TRUE(CGAffineTransformIsIdentity(transformLayingFrameOntoRect(empty, kDestination)));
}

} // namespace
