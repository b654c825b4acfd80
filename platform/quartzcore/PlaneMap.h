#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CATransform3D.h"

#include <array>

// Layers lie in the z = 0 plane, so a 3-D transform acts on their points as
// the projective map made of its x, y and w rows and columns. Row-vector
// convention, as Core Animation's: (x, y, 1) * m.
struct PlaneMap {
    std::array<double, 9> m;

    static PlaneMap of(const CATransform3D& t);
    static PlaneMap translation(double tx, double ty);
    // The map of (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
    static PlaneMap affine(const CGAffineTransform& t);

    // This map, then `next`.
    PlaneMap then(const PlaneMap& next) const;
    // The homogeneous w of `p`'s image; the image is a real point only where it is positive.
    double w(CGPoint p) const { return p.x * m[2] + p.y * m[5] + m[8]; }
    CGPoint apply(CGPoint p) const;
    double determinant() const;
    // Every entry finite and the determinant finite and not 0.
    bool isInvertible() const;
    // A map that cannot be inverted comes back unchanged, as Core Graphics
    // does for affine transforms.
    PlaneMap inverted() const;
    // No perspective: w is the same for every point.
    bool isAffine() const { return m[2] == 0 && m[5] == 0; }
    // For an affine map with w not 0.
    CGAffineTransform affineTransform() const;
};
