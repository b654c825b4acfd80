/*
 * Core Graphics geometry on doubles: comparison and printing, rect edges, rect set operations and
 * affine transforms. Rects with negative sizes are standardized before their edges are read. The
 * null rect is marked by an infinite origin: most rect operations return CGRectNull for it, and
 * union returns the other rect. Transforms map x' = a·x + c·y + tx and y' = b·x + d·y + ty, so
 * Concat(t1, t2) applies t1 first.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

// Comparisons are exact, so NaN never compares equal and -0 equals 0.
bool operator==(const CGPoint& lhs, const CGPoint& rhs) { return lhs.x == rhs.x && lhs.y == rhs.y; }

bool operator==(const CGSize& lhs, const CGSize& rhs) { return lhs.width == rhs.width && lhs.height == rhs.height; }

// This compares field by field, so {0, 0, -1, -1} and {-1, -1, 1, 1} differ here, though
// CGRectEqualToRect calls them equal.
bool operator==(const CGRect& lhs, const CGRect& rhs) { return lhs.origin == rhs.origin && lhs.size == rhs.size; }

bool operator==(const CGAffineTransform& lhs, const CGAffineTransform& rhs)
{
    return lhs.a == rhs.a && lhs.b == rhs.b && lhs.c == rhs.c && lhs.d == rhs.d && lhs.tx == rhs.tx && lhs.ty == rhs.ty;
}

std::ostream& operator<<(std::ostream& out, const CGPoint& point) { return out << '{' << point.x << ", " << point.y << '}'; }

std::ostream& operator<<(std::ostream& out, const CGSize& size) { return out << '{' << size.width << ", " << size.height << '}'; }

std::ostream& operator<<(std::ostream& out, const CGRect& rect) { return out << '{' << rect.origin << ", " << rect.size << '}'; }

std::ostream& operator<<(std::ostream& out, const CGAffineTransform& t)
{
    return out << '[' << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << ']';
}

CGRect CGRectStandardize(const CGRect& rect)
{
    CGRect result = rect;
    // For example, {10, 0, -4, 5} becomes {6, 0, 4, 5}.
    if (result.size.width < 0) {
        result.origin.x += result.size.width;
        result.size.width = -result.size.width;
    }
    if (result.size.height < 0) {
        result.origin.y += result.size.height;
        result.size.height = -result.size.height;
    }
    return result;
}

double CGRectGetMinX(const CGRect& rect) { return CGRectStandardize(rect).origin.x; }
double CGRectGetMinY(const CGRect& rect) { return CGRectStandardize(rect).origin.y; }
double CGRectGetWidth(const CGRect& rect) { return std::abs(rect.size.width); }
double CGRectGetHeight(const CGRect& rect) { return std::abs(rect.size.height); }
double CGRectGetMidX(const CGRect& rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect) / 2; }
double CGRectGetMidY(const CGRect& rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect) / 2; }
double CGRectGetMaxX(const CGRect& rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect); }
double CGRectGetMaxY(const CGRect& rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect); }

bool CGRectIsNull(const CGRect& rect)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // A positive infinite origin in either coordinate marks the null rect, whatever its size.
    return rect.origin.x == kInfinity || rect.origin.y == kInfinity;
}

// Counts null and zero-size rects as empty; a negative nonzero size is not empty.
bool CGRectIsEmpty(const CGRect& rect) { return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0; }

bool CGRectIsInfinite(const CGRect& rect) { return rect == CGRectInfinite; }

bool CGRectEqualToRect(const CGRect& lhs, const CGRect& rhs)
{
    // Null rects equal only each other.
    if (CGRectIsNull(lhs) || CGRectIsNull(rhs))
        return CGRectIsNull(lhs) && CGRectIsNull(rhs);
    // Standardizing both sides lets a flipped rect equal its upright form.
    return CGRectStandardize(lhs) == CGRectStandardize(rhs);
}

bool CGPointEqualToPoint(const CGPoint& lhs, const CGPoint& rhs) { return lhs == rhs; }

bool CGSizeEqualToSize(const CGSize& lhs, const CGSize& rhs) { return lhs == rhs; }

namespace {

struct Edges {
    double minX, minY, maxX, maxY;
};

Edges edgesOf(const CGRect& rect)
{
    return {CGRectGetMinX(rect), CGRectGetMinY(rect), CGRectGetMaxX(rect), CGRectGetMaxY(rect)};
}

CGRect rectFromEdges(const Edges& edges)
{
    return CGRectMake(edges.minX, edges.minY, edges.maxX - edges.minX, edges.maxY - edges.minY);
}

} // namespace

CGRect CGRectIntersection(const CGRect& r1, const CGRect& r2)
{
    if (CGRectIsNull(r1) || CGRectIsNull(r2))
        return CGRectNull;
    const Edges e1 = edgesOf(r1);
    const Edges e2 = edgesOf(r2);
    // For example, {0, 0, 10, 10} and {5, 5, 10, 10} give {5, 5, 5, 5}.
    const Edges result{std::max(e1.minX, e2.minX), std::max(e1.minY, e2.minY), std::min(e1.maxX, e2.maxX), std::min(e1.maxY, e2.maxY)};
    // Rects that only touch give a zero-size rect, not null; only a gap gives null.
    if (result.maxX < result.minX || result.maxY < result.minY)
        return CGRectNull;
    return rectFromEdges(result);
}

// Touching rects therefore count as intersecting.
bool CGRectIntersectsRect(const CGRect& r1, const CGRect& r2) { return !CGRectIsNull(CGRectIntersection(r1, r2)); }

CGRect CGRectUnion(const CGRect& r1, const CGRect& r2)
{
    // A null rect adds nothing to a union.
    if (CGRectIsNull(r1))
        return CGRectStandardize(r2);
    if (CGRectIsNull(r2))
        return CGRectStandardize(r1);
    const Edges e1 = edgesOf(r1);
    const Edges e2 = edgesOf(r2);
    return rectFromEdges({std::min(e1.minX, e2.minX), std::min(e1.minY, e2.minY), std::max(e1.maxX, e2.maxX), std::max(e1.maxY, e2.maxY)});
}

bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point)
{
    if (CGRectIsNull(rect))
        return false;
    const Edges e = edgesOf(rect);
    // Half-open test: (10, 5) is outside {0, 0, 10, 10}, but (0, 5) is inside.
    return point.x >= e.minX && point.x < e.maxX && point.y >= e.minY && point.y < e.maxY;
}

bool CGRectContainsRect(const CGRect& rect, const CGRect& other)
{
    // A rect contains another when adding it changes nothing. A null `other` is always contained;
    // a null `rect` contains only a null `other`.
    return CGRectEqualToRect(CGRectUnion(rect, other), rect);
}

CGRect CGRectOffset(const CGRect& rect, double dx, double dy)
{
    if (CGRectIsNull(rect))
        return CGRectNull;
    // The result is standardized, so offsetting {10, 0, -4, 5} by (1, 1) gives {7, 1, 4, 5}.
    CGRect result = CGRectStandardize(rect);
    result.origin.x += dx;
    result.origin.y += dy;
    return result;
}

CGRect CGRectInset(const CGRect& rect, double dx, double dy)
{
    if (CGRectIsNull(rect))
        return CGRectNull;
    CGRect result = CGRectStandardize(rect);
    result.origin.x += dx;
    result.origin.y += dy;
    result.size.width -= 2 * dx;
    result.size.height -= 2 * dy;
    // Insetting {0, 0, 10, 10} by 6 leaves a width of -2, so null; a zero size is still returned
    // as a rect.
    if (result.size.width < 0 || result.size.height < 0)
        return CGRectNull;
    return result;
}

CGRect CGRectIntegral(const CGRect& rect)
{
    if (CGRectIsNull(rect))
        return CGRectNull;
    const Edges e = edgesOf(rect);
    // Edges move outward: {0.5, 0.5, 1, 1} becomes {0, 0, 2, 2}.
    return rectFromEdges({std::floor(e.minX), std::floor(e.minY), std::ceil(e.maxX), std::ceil(e.maxY)});
}

CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& transform)
{
    if (CGRectIsNull(rect))
        return CGRectNull;
    const Edges e = edgesOf(rect);
    const CGPoint corners[] = {
        CGPointApplyAffineTransform({e.minX, e.minY}, transform),
        CGPointApplyAffineTransform({e.maxX, e.minY}, transform),
        CGPointApplyAffineTransform({e.minX, e.maxY}, transform),
        CGPointApplyAffineTransform({e.maxX, e.maxY}, transform),
    };
    // This takes the bounding box of the four transformed corners. Turning {0, 0, 2, 1} by a
    // quarter turn gives about {-1, 0, 1, 2}.
    Edges bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const CGPoint& corner : corners) {
        bounds.minX = std::min(bounds.minX, corner.x);
        bounds.minY = std::min(bounds.minY, corner.y);
        bounds.maxX = std::max(bounds.maxX, corner.x);
        bounds.maxY = std::max(bounds.maxY, corner.y);
    }
    return rectFromEdges(bounds);
}

CGPoint CGPointApplyAffineTransform(const CGPoint& point, const CGAffineTransform& t)
{
    return {t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty};
}

CGSize CGSizeApplyAffineTransform(const CGSize& size, const CGAffineTransform& t)
{
    // Sizes are vectors, so tx and ty are ignored.
    return {t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height};
}

CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty)
{
    return {a, b, c, d, tx, ty};
}

CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // A positive angle turns +x toward +y.
    return {cosine, sine, -sine, cosine, 0, 0};
}

// The new operation acts first, in the space of the transform it modifies.
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& transform, double tx, double ty)
{
    // For example, translating Scale(2, 2) by (5, 0) gives a tx of 10, because the translation is
    // scaled.
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), transform);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform& transform, double sx, double sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), transform);
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& transform, double angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), transform);
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    // Concat(Scale(2, 2), Translation(5, 0)) maps (1, 1) to (7, 7); swapping the order maps it to
    // (12, 2).
    return {
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    // A singular transform, or one whose determinant overflows, is returned unchanged.
    if (determinant == 0 || !std::isfinite(determinant))
        return t;
    // For example, {2, 0, 0, 2, 4, 0} inverts to {0.5, 0, 0, 0.5, -2, 0}.
    return {
        t.d / determinant,
        -t.b / determinant,
        -t.c / determinant,
        t.a / determinant,
        (t.c * t.ty - t.d * t.tx) / determinant,
        (t.b * t.tx - t.a * t.ty) / determinant,
    };
}

// This is an exact comparison, so rounding error, as from a full turn through
// CGAffineTransformMakeRotation, stops a transform from counting as identity.
bool CGAffineTransformIsIdentity(const CGAffineTransform& transform) { return transform == CGAffineTransformIdentity; }

bool CGAffineTransformEqualToTransform(const CGAffineTransform& lhs, const CGAffineTransform& rhs) { return lhs == rhs; }
