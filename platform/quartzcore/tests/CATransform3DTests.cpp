/*
 * Checks the CATransform3D functions against the row-vector convention, in which a point
 * multiplies the matrix from the left and translation sits in the fourth row. The tests cover
 * concatenation order, rotation direction, inversion, and conversion to and from
 * CGAffineTransform. Transforms are compared element by element through elements and expectNear,
 * or by mapping points through apply, with a tolerance of 1e-12. The fixture only keeps a
 * TestEnvironment alive for each test.
 */
#include "platform/quartzcore/CATransform3D.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

class CATransform3DTest : public testing::Test {
protected:
    TestEnvironment env;
};

// Flattened row by row, so index i in a failure message is the element in row i / 4 + 1, column i
// % 4 + 1; index 13, for example, is m42.
std::array<double, 16> elements(const CATransform3D& t)
{
    return {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
}

void expectNear(const CATransform3D& actual, const CATransform3D& expected)
{
    const auto a = elements(actual);
    const auto e = elements(expected);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], e[i], 1e-12) << "element " << i << " of " << actual;
}

struct Point3 {
    double x, y, z;
};

// Row vector times matrix, with the perspective divide.
Point3 apply(const Point3& p, const CATransform3D& t)
{
    // With m14, m24 and m34 zero and m44 one, w is 1 and the divide changes nothing.
    const double w = p.x * t.m14 + p.y * t.m24 + p.z * t.m34 + t.m44;
    return {(p.x * t.m11 + p.y * t.m21 + p.z * t.m31 + t.m41) / w, (p.x * t.m12 + p.y * t.m22 + p.z * t.m32 + t.m42) / w,
            (p.x * t.m13 + p.y * t.m23 + p.z * t.m33 + t.m43) / w};
}

void expectNear(const Point3& actual, const Point3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

} // namespace

TEST_F(CATransform3DTest, ConcatAppliesTheFirstTransformFirst)
{
    const CATransform3D translate = CATransform3DMakeTranslation(10, 20, 30);
    const CATransform3D scale = CATransform3DMakeScale(2, 3, 4);
    // (1, 1, 1) translated gives (11, 21, 31), then scaled gives (22, 63, 124). Scaled first it
    // gives (2, 3, 4), then translated (12, 23, 34).
    expectNear(apply({1, 1, 1}, CATransform3DConcat(translate, scale)), {22, 63, 124});
    expectNear(apply({1, 1, 1}, CATransform3DConcat(scale, translate)), {12, 23, 34});

    // The modifying forms act first, inside the transform they are given.
    EXPECT_EQ(CATransform3DTranslate(scale, 10, 20, 30), CATransform3DConcat(translate, scale));
    EXPECT_EQ(CATransform3DScale(translate, 2, 3, 4), CATransform3DConcat(scale, translate));
    EXPECT_EQ(CATransform3DRotate(translate, 0.5, 1, 2, 3), CATransform3DConcat(CATransform3DMakeRotation(0.5, 1, 2, 3), translate));
}

TEST_F(CATransform3DTest, RotationsFollowTheRightHandRule)
{
    // A quarter turn about +z takes +x to +y, about +x takes +y to +z, and about +y takes +z to
    // +x.
    expectNear(apply({1, 0, 0}, CATransform3DMakeRotation(kPi / 2, 0, 0, 1)), {0, 1, 0});
    expectNear(apply({0, 1, 0}, CATransform3DMakeRotation(kPi / 2, 1, 0, 0)), {0, 0, 1});
    expectNear(apply({0, 0, 1}, CATransform3DMakeRotation(kPi / 2, 0, 1, 0)), {1, 0, 0});
    // The axis need not be a unit vector.
    expectNear(apply({1, 0, 0}, CATransform3DMakeRotation(kPi / 2, 0, 0, 5)), {0, 1, 0});
    // A third of a turn about (1, 1, 1) cycles the three axes, taking x to y.
    expectNear(apply({1, 0, 0}, CATransform3DMakeRotation(2 * kPi / 3, 1, 1, 1)), {0, 1, 0});
    // A zero-length axis yields the identity.
    EXPECT_TRUE(CATransform3DIsIdentity(CATransform3DMakeRotation(1, 0, 0, 0)));

    // About z, a rotation is the affine one.
    expectNear(CATransform3DMakeRotation(0.7, 0, 0, 1), CATransform3DMakeAffineTransform(CGAffineTransformMakeRotation(0.7)));
}

TEST_F(CATransform3DTest, InvertUndoesTheTransform)
{
    CATransform3D perspective = CATransform3DIdentity;
    perspective.m34 = -1.0 / 500;
    // The list holds a translation, a non-uniform scale of a tilted rotation, a rotation under
    // perspective with m34 = -1/500, and a matrix that swaps x and y and then translates by (5, 6,
    // 7). The inverse must cancel each one from both sides.
    const CATransform3D transforms[] = {
        CATransform3DMakeTranslation(3, -7, 2),
        CATransform3DScale(CATransform3DMakeRotation(0.4, 1, -2, 0.5), 2, 0.5, 3),
        CATransform3DRotate(perspective, kPi / 3, 0, 1, 0),
        {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
    };
    for (const CATransform3D& transform : transforms) {
        SCOPED_TRACE(testing::PrintToString(transform));
        const CATransform3D inverse = CATransform3DInvert(transform);
        expectNear(CATransform3DConcat(transform, inverse), CATransform3DIdentity);
        expectNear(CATransform3DConcat(inverse, transform), CATransform3DIdentity);
    }
    // Scaling z by 0 makes the matrix singular, and Invert then hands back its argument unchanged.
    const CATransform3D flat = CATransform3DMakeScale(1, 1, 0);
    EXPECT_EQ(CATransform3DInvert(flat), flat);
}

TEST_F(CATransform3DTest, AffineTransformsConvertBothWays)
{
    const CGAffineTransform t1 = CGAffineTransformMake(1, 2, 3, 4, 5, 6);
    const CGAffineTransform t2 = CGAffineTransformRotate(CGAffineTransformMakeTranslation(-3, 8), 0.3);
    const CATransform3D lifted = CATransform3DMakeAffineTransform(t1);
    EXPECT_TRUE(CATransform3DIsAffine(lifted));
    EXPECT_EQ(CATransform3DGetAffineTransform(lifted), t1);
    EXPECT_TRUE(CATransform3DIsIdentity(CATransform3DMakeAffineTransform(CGAffineTransformIdentity)));
    // Lifting keeps the order of concatenation: lift(t1) followed by lift(t2) equals the lift of
    // t1 followed by t2.
    expectNear(CATransform3DConcat(lifted, CATransform3DMakeAffineTransform(t2)),
               CATransform3DMakeAffineTransform(CGAffineTransformConcat(t1, t2)));

    CATransform3D perspective = lifted;
    perspective.m34 = -0.002;
    EXPECT_FALSE(CATransform3DIsAffine(perspective));
    // Anything that moves or mixes z, or adds perspective, is not affine; a rotation about z is.
    EXPECT_FALSE(CATransform3DIsAffine(CATransform3DMakeTranslation(0, 0, 1)));
    EXPECT_FALSE(CATransform3DIsAffine(CATransform3DMakeRotation(0.1, 1, 0, 0)));
    EXPECT_TRUE(CATransform3DIsAffine(CATransform3DMakeRotation(0.1, 0, 0, 1)));
    EXPECT_FALSE(CATransform3DEqualToTransform(lifted, perspective));
}
