#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CATransform3D.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;

// The genie effect: a view pours into a small rectangle. A snapshot of the
// view is cut into 10-point strips, two eased curves run from the view's edge
// to the destination's edge, and the strips slide along them until all of
// the picture is squeezed into the destination. Every frame of every strip is
// computed up front as one projective transform; Core Animation then only
// switches between them.

// Raw values as JavaScript and archives know them.
enum class RectEdge { Top = 0, Left = 1, Bottom = 2, Right = 3 };

std::optional<RectEdge> rectEdgeFromRawValue(long rawValue);
const char* consoleName(RectEdge edge);
RectEdge oppositeEdge(RectEdge edge);

struct Segment {
    CGPoint a, b;
};

// `a` receives a strip's top-left corner, `b` its top-right, `c` its
// bottom-left and `d` its bottom-right.
struct Trapezoid {
    CGPoint a, b, c, d;
};

Segment edgeSegment(RectEdge edge, const CGRect& rect);

// The point at `axisPosition` on the eased curve from `from` to `to`: it
// leaves and arrives parallel to the edge's axis and bends in the middle.
CGPoint curvePoint(RectEdge edge, CGPoint from, CGPoint to, double axisPosition);

// Maps the rect (0, 0, size) onto the trapezoid, corner to corner, in Core
// Animation's row-vector convention; z is left alone.
CATransform3D transformOntoTrapezoid(CGSize size, const Trapezoid& trapezoid);

// x * x * (3 - 2x) with x clamped to 0...1.
double smoothstep(double x);

enum class GenieCheck { Proceed, ProceedWithOverlap, Refuse };

// Whether the view (`source`, in the same coordinates as `destination`)
// can pour through `edge` of `destination`; `total` is its extent along the
// edge's axis.
GenieCheck checkGenie(RectEdge edge, const CGRect& source, const CGRect& destination, double total);

// One list of transforms per strip (in the order of `stripSizes`, which run
// top to bottom or left to right), each with 60 frames per second of
// `duration`. Empty lists when the duration holds fewer than two frames.
std::vector<std::vector<CATransform3D>> genieFrames(RectEdge edge, const CGRect& source, const CGRect& destination,
    const std::vector<CGSize>& stripSizes, double duration);

// The view transform (about the view's centre) that lays `frame` onto
// `destination`, both in the superview's coordinates. A frame without area
// keeps the identity, as there is nothing to scale.
CGAffineTransform transformLayingFrameOntoRect(const CGRect& frame, const CGRect& destination);

// Sends `view` into `destination` (key-window coordinates) through `edge`
// over `duration` seconds, and leaves it laid onto the destination. The
// strips are drawn in the superview's space, with the destination taken
// there too, so a superview that does not fill the key window moves nothing
// out of place. Main thread.
void genieCollapse(const std::shared_ptr<UIView>& view, double duration, const CGRect& destination, RectEdge edge);
