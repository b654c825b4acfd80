/*
 * Maps the plane through a 3×3 homogeneous matrix stored row by row, with points as row vectors
 * (x, y, 1) multiplied on its left. CATransform3D, affine and translation inputs fill the matrix,
 * then chains maps so that this one applies first, and apply divides the result by w.
 */
#include "platform/quartzcore/PlaneMap.h"

#include <cmath>

PlaneMap PlaneMap::of(const CATransform3D& t)
{
    // Keeps rows and columns 1, 2 and 4, so z input and output are ignored, while m14 and m24
    // carry the perspective into w.
    return { { t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44 } };
}

PlaneMap PlaneMap::translation(double tx, double ty)
{
    return { { 1, 0, 0, 0, 1, 0, tx, ty, 1 } };
}

PlaneMap PlaneMap::affine(const CGAffineTransform& t)
{
    return { { t.a, t.b, 0, t.c, t.d, 0, t.tx, t.ty, 1 } };
}

PlaneMap PlaneMap::then(const PlaneMap& next) const
{
    PlaneMap product {};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            product.m[row * 3 + column] = m[row * 3] * next.m[column] + m[row * 3 + 1] * next.m[3 + column] + m[row * 3 + 2] * next.m[6 + column];
    return product;
}

CGPoint PlaneMap::apply(CGPoint p) const
{
    const double x = p.x * m[0] + p.y * m[3] + m[6];
    const double y = p.x * m[1] + p.y * m[4] + m[7];
    const double w = this->w(p);
    return { x / w, y / w };
}

double PlaneMap::determinant() const
{
    const auto& a = m;
    return a[0] * (a[4] * a[8] - a[5] * a[7]) + a[1] * (a[5] * a[6] - a[3] * a[8]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

bool PlaneMap::isInvertible() const
{
    for (double entry : m)
        if (!std::isfinite(entry))
            return false;
    const double det = determinant();
    return det != 0 && std::isfinite(det);
}

PlaneMap PlaneMap::inverted() const
{
    const auto& a = m;
    const double det = determinant();
    // A singular or non-finite matrix comes back unchanged, so callers check isInvertible first.
    if (det == 0 || !std::isfinite(det))
        return *this;
    return { { (a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
        (a[5] * a[6] - a[3] * a[8]) / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
        (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det } };
}

CGAffineTransform PlaneMap::affineTransform() const
{
    // Scales by m[8] and drops m[2] and m[5], so any perspective is lost.
    return { m[0] / m[8], m[1] / m[8], m[3] / m[8], m[4] / m[8], m[6] / m[8], m[7] / m[8] };
}
