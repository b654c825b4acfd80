/*
 * Checks the rect, point and affine-transform functions against worked cases, most of them in
 * tables run under SCOPED_TRACE. A rect with a negative size acts through its standard form, and
 * CGRectNull passes through rect operations unchanged. Transforms concatenate with the first
 * argument applied first, and a singular transform is returned as it is by inversion.
 */
#include "platform/graphics/Geometry.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class GeometryTest : public testing::Test {
protected:
    TestEnvironment env;
};

void expectNear(const CGAffineTransform& actual, const CGAffineTransform& expected)
{
    // These comparisons use 1e-12, tighter than the 1e-9 of the shared geometry helpers.
    constexpr double kTolerance = 1e-12;
    EXPECT_NEAR(actual.a, expected.a, kTolerance) << actual;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << actual;
    EXPECT_NEAR(actual.c, expected.c, kTolerance) << actual;
    EXPECT_NEAR(actual.d, expected.d, kTolerance) << actual;
    EXPECT_NEAR(actual.tx, expected.tx, kTolerance) << actual;
    EXPECT_NEAR(actual.ty, expected.ty, kTolerance) << actual;
}

void expectNear(const CGPoint& actual, const CGPoint& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << actual;
}

struct RectCase {
    const char* name;
    CGRect first;
    CGRect second;
    CGRect expected;
};

} // namespace

TEST_F(GeometryTest, EdgesOfANegativeSizedRectAreThoseOfItsStandardForm)
{
    // (10, 20, −4, −6) spans x 6 to 10 and y 14 to 20. Its standard form is therefore (6, 14, 4,
    // 6), and its mid x is 8.
    const CGRect rect = CGRectMake(10, 20, -4, -6);
    EXPECT_EQ(CGRectStandardize(rect), CGRectMake(6, 14, 4, 6));
    EXPECT_EQ(CGRectGetMinX(rect), 6);
    EXPECT_EQ(CGRectGetMidX(rect), 8);
    EXPECT_EQ(CGRectGetMaxX(rect), 10);
    EXPECT_EQ(CGRectGetMinY(rect), 14);
    EXPECT_EQ(CGRectGetMidY(rect), 17);
    EXPECT_EQ(CGRectGetMaxY(rect), 20);
    EXPECT_EQ(CGRectGetWidth(rect), 4);
    EXPECT_EQ(CGRectGetHeight(rect), 6);
    // CGRectEqualToRect compares standard forms, while == compares the stored fields, so only the
    // first sees these two as equal.
    EXPECT_TRUE(CGRectEqualToRect(rect, CGRectMake(6, 14, 4, 6)));
    EXPECT_FALSE(rect == CGRectMake(6, 14, 4, 6));
}

TEST_F(GeometryTest, NullEmptyAndInfiniteRects)
{
    // Null is empty, but zero is not null. A −1 × −1 rect is not empty, because its standardised
    // size is 1 × 1. A 1e300 rect is large but not infinite.
    EXPECT_TRUE(CGRectIsNull(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 0, 10)));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 10, 0)));
    EXPECT_FALSE(CGRectIsEmpty(CGRectMake(5, 5, -1, -1)));
    EXPECT_TRUE(CGRectIsInfinite(CGRectInfinite));
    EXPECT_FALSE(CGRectIsNull(CGRectInfinite));
    EXPECT_FALSE(CGRectIsInfinite(CGRectMake(0, 0, 1e300, 1e300)));

    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectNull));
    EXPECT_FALSE(CGRectEqualToRect(CGRectNull, CGRectZero));
    // Null stays null through offset, inset, integral and transform, contains no point, and
    // reports a width of 0.
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 5, 5)));
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectNull, 1, 1)));
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
    EXPECT_TRUE(CGRectIsNull(CGRectApplyAffineTransform(CGRectNull, CGAffineTransformMakeScale(2, 2))));
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, CGPointZero));
    EXPECT_EQ(CGRectGetWidth(CGRectNull), 0);
}

TEST_F(GeometryTest, Intersection)
{
    // Rects that only touch give a rect of zero width or zero size, not null; only a gap gives
    // null. Once standardised, the negative-size pair is (0, 0, 10, 10) and (5, 5, 10, 10), so the
    // result is (5, 5, 5, 5).
    const RectCase cases[] = {
        {"overlapping", CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5)},
        {"contained", CGRectMake(0, 0, 10, 10), CGRectMake(2, 3, 4, 5), CGRectMake(2, 3, 4, 5)},
        {"negative sizes", CGRectMake(10, 10, -10, -10), CGRectMake(15, 15, -10, -10), CGRectMake(5, 5, 5, 5)},
        {"touching edge", CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10), CGRectMake(10, 0, 0, 10)},
        {"touching corner", CGRectMake(0, 0, 10, 10), CGRectMake(10, 10, 5, 5), CGRectMake(10, 10, 0, 0)},
        {"disjoint", CGRectMake(0, 0, 10, 10), CGRectMake(20, 0, 5, 5), CGRectNull},
        {"disjoint in y only", CGRectMake(0, 0, 10, 10), CGRectMake(0, 11, 5, 5), CGRectNull},
        {"null first", CGRectNull, CGRectMake(0, 0, 10, 10), CGRectNull},
        {"null second", CGRectMake(0, 0, 10, 10), CGRectNull, CGRectNull},
        {"infinite", CGRectInfinite, CGRectMake(-3, 4, 5, 6), CGRectMake(-3, 4, 5, 6)},
        {"zero-size inside", CGRectMake(0, 0, 10, 10), CGRectMake(3, 3, 0, 0), CGRectMake(3, 3, 0, 0)},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGRectIntersection(c.first, c.second), c.expected);
        EXPECT_EQ(CGRectIntersection(c.second, c.first), c.expected);
        // IntersectsRect is true exactly when the intersection is not null, so rects that only
        // touch count as intersecting.
        EXPECT_EQ(CGRectIntersectsRect(c.first, c.second), !CGRectIsNull(c.expected));
    }
}

TEST_F(GeometryTest, Union)
{
    // Null acts as the identity, and the result comes out standardised, so (4, 6, −3, −4) united
    // with null gives (1, 2, 3, 4). A zero-size rect at (5, 5) still stretches the union to (0, 0,
    // 5, 5).
    const RectCase cases[] = {
        {"overlapping", CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(0, 0, 15, 15)},
        {"disjoint", CGRectMake(0, 0, 1, 1), CGRectMake(9, 4, 1, 1), CGRectMake(0, 0, 10, 5)},
        {"negative sizes", CGRectMake(10, 10, -10, -10), CGRectMake(20, 20, -5, -5), CGRectMake(0, 0, 20, 20)},
        {"null is the identity", CGRectNull, CGRectMake(1, 2, 3, 4), CGRectMake(1, 2, 3, 4)},
        {"null with a negative rect", CGRectMake(4, 6, -3, -4), CGRectNull, CGRectMake(1, 2, 3, 4)},
        {"both null", CGRectNull, CGRectNull, CGRectNull},
        {"zero-size rect still counts", CGRectMake(0, 0, 2, 2), CGRectMake(5, 5, 0, 0), CGRectMake(0, 0, 5, 5)},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGRectUnion(c.first, c.second), c.expected);
        EXPECT_EQ(CGRectUnion(c.second, c.first), c.expected);
    }
}

TEST_F(GeometryTest, ContainmentExcludesTheFarEdges)
{
    // Standardised, this rect is (0, 0, 10, 10). The min edges are inside and the max edges are
    // out, so x 10 and y 10 miss while x 9.999 hits.
    const CGRect rect = CGRectMake(10, 10, -10, -10);
    EXPECT_TRUE(CGRectContainsPoint(rect, CGPointMake(0, 0)));
    EXPECT_TRUE(CGRectContainsPoint(rect, CGPointMake(9.999, 5)));
    EXPECT_FALSE(CGRectContainsPoint(rect, CGPointMake(10, 5)));
    EXPECT_FALSE(CGRectContainsPoint(rect, CGPointMake(5, 10)));
    EXPECT_FALSE(CGRectContainsPoint(rect, CGPointMake(-0.001, 5)));

    // A contained rect may reach the far edges. Null lies inside any rect, and null contains
    // nothing.
    EXPECT_TRUE(CGRectContainsRect(rect, CGRectMake(0, 0, 10, 10)));
    EXPECT_TRUE(CGRectContainsRect(rect, CGRectMake(2, 2, 3, 3)));
    EXPECT_FALSE(CGRectContainsRect(rect, CGRectMake(2, 2, 9, 3)));
    EXPECT_TRUE(CGRectContainsRect(rect, CGRectNull));
    EXPECT_FALSE(CGRectContainsRect(CGRectNull, rect));
}

TEST_F(GeometryTest, OffsetAndInsetWorkOnTheStandardForm)
{
    // (10, 10, −4, −4) is (6, 6, 4, 4), and moving it by (1, −1) gives (7, 5, 4, 4).
    EXPECT_EQ(CGRectOffset(CGRectMake(10, 10, -4, -4), 1, -1), CGRectMake(7, 5, 4, 4));
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 20), 2, 3), CGRectMake(2, 3, 6, 14));
    EXPECT_EQ(CGRectInset(CGRectMake(10, 20, -10, -20), 2, 3), CGRectMake(2, 3, 6, 14));
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), -2, -2), CGRectMake(-2, -2, 14, 14));
    // Insetting by half the size leaves a zero-size rect at the centre. Insetting 6 from each side
    // of width 10 would give a width of −2, and that yields null.
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), 5, 5), CGRectMake(5, 5, 0, 0));
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));
}

TEST_F(GeometryTest, IntegralGrowsToWholeNumbersThatContainTheRect)
{
    struct Case {
        const char* name;
        CGRect rect;
        CGRect expected;
    };
    // Mins are floored and maxes are ceiled. In the negative-size case x runs from 0.2 to 1.2 and
    // y from 2.7 to 5.8, which gives (0, 2, 2, 4).
    const Case cases[] = {
        {"already whole", CGRectMake(1, 2, 3, 4), CGRectMake(1, 2, 3, 4)},
        {"fractional origin", CGRectMake(0.5, 0.5, 1, 1), CGRectMake(0, 0, 2, 2)},
        {"fractional size", CGRectMake(1, 1, 2.1, 0.2), CGRectMake(1, 1, 3, 1)},
        {"negative origin", CGRectMake(-0.5, -1.5, 1, 1), CGRectMake(-1, -2, 2, 2)},
        {"negative size", CGRectMake(1.2, 2.7, -1, 3.1), CGRectMake(0, 2, 2, 4)},
        {"null", CGRectNull, CGRectNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGRectIntegral(c.rect), c.expected);
    }
}

TEST_F(GeometryTest, ConcatAppliesTheFirstTransformFirst)
{
    const CGAffineTransform translate = CGAffineTransformMakeTranslation(10, 0);
    const CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    const CGPoint point = CGPointMake(1, 1);
    // Translate first: (1, 1) goes to (11, 1) and then to (22, 3). Scale first: (1, 1) goes to (2,
    // 3) and then to (12, 3).
    EXPECT_EQ(CGPointApplyAffineTransform(point, CGAffineTransformConcat(translate, scale)), CGPointMake(22, 3));
    EXPECT_EQ(CGPointApplyAffineTransform(point, CGAffineTransformConcat(scale, translate)), CGPointMake(12, 3));

    // The modifying forms act first, inside the transform they are given.
    EXPECT_EQ(CGAffineTransformTranslate(scale, 10, 0), CGAffineTransformConcat(translate, scale));
    EXPECT_EQ(CGAffineTransformScale(translate, 2, 3), CGAffineTransformConcat(scale, translate));
    expectNear(CGAffineTransformRotate(translate, std::numbers::pi / 2),
               CGAffineTransformConcat(CGAffineTransformMakeRotation(std::numbers::pi / 2), translate));

    // Positive angles turn +x towards +y.
    expectNear(CGPointApplyAffineTransform(CGPointMake(1, 0), CGAffineTransformMakeRotation(std::numbers::pi / 2)),
               CGPointMake(0, 1));
    // Sizes ignore translation.
    EXPECT_EQ(CGSizeApplyAffineTransform(CGSizeMake(4, 5), CGAffineTransformConcat(scale, translate)), CGSizeMake(8, 15));
}

TEST_F(GeometryTest, InvertUndoesTheTransform)
{
    const CGAffineTransform transforms[] = {
        CGAffineTransformMakeTranslation(3, -7),
        CGAffineTransformMakeScale(2, 0.5),
        CGAffineTransformMake(1, 2, 3, 4, 5, 6),
        CGAffineTransformRotate(CGAffineTransformMakeTranslation(5, 5), 0.3),
    };
    for (const CGAffineTransform& transform : transforms) {
        SCOPED_TRACE(testing::PrintToString(transform));
        const CGAffineTransform inverse = CGAffineTransformInvert(transform);
        // The inverse undoes the transform from either side, including for the sheared (1, 2, 3,
        // 4, 5, 6) and for a rotation applied inside a translation.
        expectNear(CGAffineTransformConcat(transform, inverse), CGAffineTransformIdentity);
        expectNear(CGAffineTransformConcat(inverse, transform), CGAffineTransformIdentity);
    }
    // Its determinant ad − bc is 1 × 4 − 2 × 2 = 0. A singular transform comes back unchanged, and
    // so does the zero scale below.
    const CGAffineTransform singular = CGAffineTransformMake(1, 2, 2, 4, 5, 6);
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
    EXPECT_EQ(CGAffineTransformInvert(CGAffineTransformMakeScale(0, 1)), CGAffineTransformMakeScale(0, 1));
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformInvert(CGAffineTransformIdentity)));
    EXPECT_FALSE(CGAffineTransformIsIdentity(CGAffineTransformMakeScale(1, -1)));
}

TEST_F(GeometryTest, TransformedRectIsTheBoundingBoxOfItsCorners)
{
    const CGRect rect = CGRectMake(0, 0, 20, 10);
    // Scaling x by −1 sends x 0 to 20 onto −20 to 0, and the result is reported with a positive
    // width. A negative-size rect is standardised before it moves.
    EXPECT_EQ(CGRectApplyAffineTransform(rect, CGAffineTransformMakeScale(-1, 2)), CGRectMake(-20, 0, 20, 20));
    EXPECT_EQ(CGRectApplyAffineTransform(CGRectMake(20, 10, -20, -10), CGAffineTransformMakeTranslation(5, 5)),
              CGRectMake(5, 5, 20, 10));

    // With h = √0.5, the corners go to (0, 0), (20h, 20h), (−10h, 10h) and (10h, 30h), and the
    // result is their bounding box.
    const CGRect rotated = CGRectApplyAffineTransform(rect, CGAffineTransformMakeRotation(std::numbers::pi / 4));
    const double half = std::sqrt(0.5);
    EXPECT_NEAR(CGRectGetMinX(rotated), -10 * half, 1e-9);
    EXPECT_NEAR(CGRectGetMaxX(rotated), 20 * half, 1e-9);
    EXPECT_NEAR(CGRectGetMinY(rotated), 0, 1e-9);
    EXPECT_NEAR(CGRectGetMaxY(rotated), 30 * half, 1e-9);
}
