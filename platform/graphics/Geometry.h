/*
 * Declares value types for points, sizes, rectangles, vectors and affine transforms, with
 * constexpr makers, named constants, and free functions that query, combine and transform them.
 * The only body here is a template that bounds a rectangle's four mapped corners. It reads the
 * corners through the min and max getters and uses CGRectIsNull to pass the null rectangle through
 * unchanged.
 */
#pragma once

#include <iosfwd>
#include <limits>

// Core Graphics geometry. A rect may carry a negative width or height; every
// query and operation works on its standardised form, as on the platform.
// CGRectNull (origin at +infinity) is what an empty intersection returns and
// the identity of a union; CGRectInfinite contains everything.

struct CGPoint {
    double x = 0, y = 0;
};

struct CGSize {
    double width = 0, height = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

struct CGVector {
    double dx = 0, dy = 0;
};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct CGAffineTransform {
    // These defaults make the identity transform: (3, 4) maps to (1*3 + 0*4 + 0, 0*3 + 1*4 + 0) =
    // (3, 4).
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

bool operator==(const CGPoint& lhs, const CGPoint& rhs);
bool operator==(const CGSize& lhs, const CGSize& rhs);
bool operator==(const CGRect& lhs, const CGRect& rhs);
bool operator==(const CGAffineTransform& lhs, const CGAffineTransform& rhs);

std::ostream& operator<<(std::ostream& out, const CGPoint& point);
std::ostream& operator<<(std::ostream& out, const CGSize& size);
std::ostream& operator<<(std::ostream& out, const CGRect& rect);
std::ostream& operator<<(std::ostream& out, const CGAffineTransform& transform);

constexpr CGPoint CGPointMake(double x, double y) { return {x, y}; }
constexpr CGSize CGSizeMake(double width, double height) { return {width, height}; }
constexpr CGRect CGRectMake(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
constexpr CGVector CGVectorMake(double dx, double dy) { return {dx, dy}; }

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
// Its origin is at +infinity and its size is zero, so no rectangle with a finite origin compares
// equal to it.
inline constexpr CGRect CGRectNull{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, {0, 0}};
// The origin is -max/2 and the size is max, so each axis spans -max/2 to max/2. Adding the origin
// to the size stays finite and does not overflow to infinity.
inline constexpr CGRect CGRectInfinite{{-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
                                       {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};

double CGRectGetMinX(const CGRect& rect);
double CGRectGetMidX(const CGRect& rect);
double CGRectGetMaxX(const CGRect& rect);
double CGRectGetMinY(const CGRect& rect);
double CGRectGetMidY(const CGRect& rect);
double CGRectGetMaxY(const CGRect& rect);
double CGRectGetWidth(const CGRect& rect);
double CGRectGetHeight(const CGRect& rect);

CGRect CGRectStandardize(const CGRect& rect);
bool CGRectIsNull(const CGRect& rect);
bool CGRectIsEmpty(const CGRect& rect);
bool CGRectIsInfinite(const CGRect& rect);
bool CGRectEqualToRect(const CGRect& lhs, const CGRect& rhs);
bool CGPointEqualToPoint(const CGPoint& lhs, const CGPoint& rhs);
bool CGSizeEqualToSize(const CGSize& lhs, const CGSize& rhs);

CGRect CGRectIntersection(const CGRect& r1, const CGRect& r2);
bool CGRectIntersectsRect(const CGRect& r1, const CGRect& r2);
CGRect CGRectUnion(const CGRect& r1, const CGRect& r2);
bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point);
bool CGRectContainsRect(const CGRect& rect, const CGRect& other);
CGRect CGRectOffset(const CGRect& rect, double dx, double dy);
CGRect CGRectInset(const CGRect& rect, double dx, double dy);
CGRect CGRectIntegral(const CGRect& rect);
CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& transform);
// The smallest upright rectangle holding the images of `rect`'s four
// corners under `map` (a callable from CGPoint to CGPoint); the null
// rectangle stays null.
template <class MapPoint>
CGRect CGRectBoundingBoxOfMappedCorners(const CGRect& rect, MapPoint map)
{
    // The null rectangle is returned as is, so it stays null, and so the identity of a union,
    // instead of turning into a mapped box.
    if (CGRectIsNull(rect))
        return rect;
    // The corners come from the min and max getters, so a rectangle with a negative width or
    // height is mapped through its standardised corners.
    const CGPoint corners[] = { map(CGPoint { CGRectGetMinX(rect), CGRectGetMinY(rect) }), map(CGPoint { CGRectGetMaxX(rect), CGRectGetMinY(rect) }),
        map(CGPoint { CGRectGetMinX(rect), CGRectGetMaxY(rect) }), map(CGPoint { CGRectGetMaxX(rect), CGRectGetMaxY(rect) }) };
    // Seeding from the first corner makes revisiting it in the loop harmless. For example, rect
    // (0, 0, 2, 1) under (x, y) -> (-y, x) maps its corners to (0, 0), (0, 2), (-1, 0) and (-1,
    // 2), giving left -1, right 0, top 0 and bottom 2.
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const CGPoint& corner : corners) {
        left = corner.x < left ? corner.x : left;
        right = corner.x > right ? corner.x : right;
        top = corner.y < top ? corner.y : top;
        bottom = corner.y > bottom ? corner.y : bottom;
    }
    // Because right >= left and bottom >= top, the result never has a negative width or height;
    // the example above yields (-1, 0, 1, 2).
    return CGRectMake(left, top, right - left, bottom - top);
}

CGPoint CGPointApplyAffineTransform(const CGPoint& point, const CGAffineTransform& transform);
CGSize CGSizeApplyAffineTransform(const CGSize& size, const CGAffineTransform& transform);

// The arguments follow the field order, so the result maps (x, y) to (a*x + c*y + tx, b*x + d*y +
// ty).
CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty);
CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty);
CGAffineTransform CGAffineTransformMakeScale(double sx, double sy);
CGAffineTransform CGAffineTransformMakeRotation(double angle);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& transform, double tx, double ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& transform, double sx, double sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& transform, double angle);
// t1 then t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// A transform that cannot be inverted comes back unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& transform);
bool CGAffineTransformIsIdentity(const CGAffineTransform& transform);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& lhs, const CGAffineTransform& rhs);
