#pragma once

#include "platform/graphics/Geometry.h"

// Row-vector convention: a point p maps to p * M, translation sits in m41..m43.
struct CATransform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
};

inline constexpr CATransform3D CATransform3DIdentity{};

bool operator==(const CATransform3D& lhs, const CATransform3D& rhs);
std::ostream& operator<<(std::ostream& out, const CATransform3D& transform);

bool CATransform3DIsIdentity(const CATransform3D& transform);
bool CATransform3DEqualToTransform(const CATransform3D& lhs, const CATransform3D& rhs);

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz);
CATransform3D CATransform3DMakeScale(double sx, double sy, double sz);
// Rotation by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z);
CATransform3D CATransform3DTranslate(const CATransform3D& transform, double tx, double ty, double tz);
CATransform3D CATransform3DScale(const CATransform3D& transform, double sx, double sy, double sz);
CATransform3D CATransform3DRotate(const CATransform3D& transform, double angle, double x, double y, double z);
// a then b.
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
// A transform that cannot be inverted comes back unchanged.
CATransform3D CATransform3DInvert(const CATransform3D& transform);

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& transform);
bool CATransform3DIsAffine(const CATransform3D& transform);
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& transform);
