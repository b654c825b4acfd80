/*
 * Implements a genie collapse: a view is snapshotted, cut into thin strips across the axis it
 * pours along, and each strip is bent, frame by frame, onto a trapezoid between two S-shaped
 * curves that run from the view's edge to the destination's. The axis, cross and pointAt helpers
 * let one routine serve all four edges by swapping x and y, with sign giving the direction.
 * checkGenie decides whether to run, genieFrames computes 60 transforms per second for each strip,
 * and genieCollapse hides the view, plays the strips in a container below it and, on completion,
 * removes them and lays the view onto the destination.
 */
#include "Vorn/GenieEffect.h"

#include "Vorn/ViewUtils.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// genieFrames makes 60 × duration frames, truncated; e.g. 0.5 s gives 30.
constexpr double kFramesPerSecond = 60;
// The curves have bent fully by this share of the duration; the slide runs
// from kSlideStart to it, and nothing moves after it.
constexpr double kCurveEnd = 0.4;
constexpr double kSlideStart = 0.3;
// Floor on the size of the projective denominator in transformOntoTrapezoid, so a nearly flat
// trapezoid does not divide by almost zero.
constexpr double kMinimumDenominator = 0.0001;

bool alongY(RectEdge edge)
{
    return edge == RectEdge::Top || edge == RectEdge::Bottom;
}

// +1 for Top and Left, whose motion runs toward larger y or x; -1 for Bottom and Right.
double sign(RectEdge edge)
{
    return edge == RectEdge::Top || edge == RectEdge::Left ? 1 : -1;
}

double axis(RectEdge edge, CGPoint point)
{
    return alongY(edge) ? point.y : point.x;
}

double cross(RectEdge edge, CGPoint point)
{
    return alongY(edge) ? point.x : point.y;
}

CGPoint pointAt(RectEdge edge, double axisValue, double crossValue)
{
    return alongY(edge) ? CGPoint { crossValue, axisValue } : CGPoint { axisValue, crossValue };
}

CGPoint movedAlongAxis(RectEdge edge, CGPoint point, double distance)
{
    return pointAt(edge, axis(edge, point) + distance, cross(edge, point));
}

// Clamps into the interval between the bounds given in either order; e.g. clampBetween(-1, 10, 0)
// gives 0.
double clampBetween(double value, double bound1, double bound2)
{
    return std::clamp(value, std::min(bound1, bound2), std::max(bound1, bound2));
}

// Which trapezoid point (0 a, 1 b, 2 c, 3 d) receives curve 1 and curve 2 at
// the front's start, then curve 1 and curve 2 at its end.
std::array<int, 4> trapezoidWinding(RectEdge edge)
{
    // For Left, the segment starts at the bottom-left corner, so curve 1 feeds points c then d,
    // and curve 2 feeds a then b.
    switch (edge) {
    case RectEdge::Top:
        return { 0, 1, 2, 3 };
    case RectEdge::Left:
        return { 2, 0, 3, 1 };
    case RectEdge::Bottom:
        return { 3, 2, 1, 0 };
    case RectEdge::Right:
        return { 1, 3, 0, 2 };
    }
    return { 0, 1, 2, 3 };
}

double extentAlongAxis(RectEdge edge, CGSize size)
{
    return alongY(edge) ? size.height : size.width;
}

} // namespace

std::optional<RectEdge> rectEdgeFromRawValue(long rawValue)
{
    // Only 0 to 3 are accepted and cast straight to the enumeration; e.g. 4 or -1 gives nullopt.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<RectEdge>(rawValue);
}

const char* consoleName(RectEdge edge)
{
    switch (edge) {
    case RectEdge::Top:
        return "top";
    case RectEdge::Left:
        return "left";
    case RectEdge::Bottom:
        return "bottom";
    case RectEdge::Right:
        return "right";
    }
    return "";
}

RectEdge oppositeEdge(RectEdge edge)
{
    switch (edge) {
    case RectEdge::Top:
        return RectEdge::Bottom;
    case RectEdge::Left:
        return RectEdge::Right;
    case RectEdge::Bottom:
        return RectEdge::Top;
    case RectEdge::Right:
        return RectEdge::Left;
    }
    return edge;
}

// The side on that edge, with a and b ordered clockwise in y-down coordinates: top left to right,
// right downward, bottom right to left, left upward.
Segment edgeSegment(RectEdge edge, const CGRect& rect)
{
    const double minX = CGRectGetMinX(rect), maxX = CGRectGetMaxX(rect);
    const double minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
    switch (edge) {
    case RectEdge::Top:
        return { { minX, minY }, { maxX, minY } };
    case RectEdge::Left:
        return { { minX, maxY }, { minX, minY } };
    case RectEdge::Bottom:
        return { { maxX, maxY }, { minX, maxY } };
    case RectEdge::Right:
        return { { maxX, minY }, { maxX, maxY } };
    }
    return {};
}

// Finds the point at a given axis coordinate on a cubic Bezier whose two inner axis controls sit
// at the midpoint m and whose cross controls copy the ends. The axis polynomial is inverted for u
// by Newton steps from a linear guess, then the cross coordinate is evaluated at that u.
CGPoint curvePoint(RectEdge edge, CGPoint from, CGPoint to, double axisPosition)
{
    const double a0 = axis(edge, from), a3 = axis(edge, to);
    const double c0 = cross(edge, from), c3 = cross(edge, to);
    // A curve without extent along the axis is a line across it; its end is
    // where whatever reaches that line is squeezed to.
    if (a0 == a3)
        return pointAt(edge, axisPosition, c3);
    const double m = (a0 + a3) / 2;
    auto axisAt = [&](double u) {
        const double v = 1 - u;
        return a0 * v * v * v + 3 * m * v * v * u + 3 * m * v * u * u + a3 * u * u * u;
    };
    auto slopeAt = [&](double u) { return 3 * (-a0 * (1 - u) * (1 - u) + m * (1 - 2 * u) + a3 * u * u); };
    // Linear first guess; e.g. axis from 0 to 100 at position 25 starts at u = 0.25, where the
    // curve's axis value is about 29.7, so Newton moves u lower.
    double u = (axisPosition - a0) / (a3 - a0);
    // A fixed three steps with no convergence test.
    for (int step = 0; step < 3; ++step)
        u -= (axisAt(u) - axisPosition) / slopeAt(u);
    const double v = 1 - u;
    // Cross controls c0, c0, c3, c3 make the curve leave from and enter to parallel to the axis.
    const double crossValue = c0 * v * v * v + 3 * c0 * v * v * u + 3 * c3 * v * u * u + c3 * u * u * u;
    return pointAt(edge, axisPosition, crossValue);
}

// Builds the projective transform that carries the w×h layer's corners onto the trapezoid's
// points. The m41/m42 translation puts the layer's origin at a, and m14/m24 supply the perspective
// divide.
CATransform3D transformOntoTrapezoid(CGSize size, const Trapezoid& trapezoid)
{
    const double w = size.width, h = size.height;
    const double x0 = trapezoid.a.x, y0 = trapezoid.a.y;
    const double x1 = trapezoid.b.x, y1 = trapezoid.b.y;
    const double x2 = trapezoid.c.x, y2 = trapezoid.c.y;
    const double x3 = trapezoid.d.x, y3 = trapezoid.d.y;

    // d0 is w·h times the cross product of (c − b) and (d − b). Below the floor it is replaced by
    // ±0.0001, keeping its sign (zero takes the negative), and the translation is scaled by d0/d
    // along with it.
    const double d0 = w * h * ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1));
    double d = d0;
    if (std::abs(d0) < kMinimumDenominator)
        d = d0 > 0 ? kMinimumDenominator : -kMinimumDenominator;

    CATransform3D t;
    t.m11 = -h * ((y3 - y1) * x2 * x0 + x3 * x1 * (y2 - y0) + x2 * x1 * (y0 - y3) - x3 * x0 * (y2 - y1)) / d;
    t.m12 = h * (y3 * x2 * y1 + x1 * y0 * (y3 - y2) - x3 * y2 * (y1 - y0) - y1 * x0 * (y3 - y2) - y3 * x2 * y0) / d;
    t.m14 = h * ((y3 - y2) * (x1 - x0) + (x2 - x3) * (y1 - y0)) / d;
    t.m21 = w * (x1 * x0 * (y3 - y2) + x3 * x0 * (y2 - y1) + x3 * x2 * (y1 - y0) + x2 * x1 * (y0 - y3)) / d;
    t.m22 = w * ((y3 - y1) * y2 * x0 + x3 * y1 * (y2 - y0) - (y3 - y1) * x2 * y0 - y3 * x1 * (y2 - y0)) / d;
    t.m24 = w * ((y3 - y1) * (x0 - x2) + (x3 - x1) * (y2 - y0)) / d;
    t.m41 = x0 * d0 / d;
    t.m42 = y0 * d0 / d;
    return t;
}

// Cubic ease 3x² − 2x³ on the input clamped to [0, 1]; e.g. 0.25 gives 0.15625 and 0.5 gives 0.5.
double smoothstep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Refuse when the source edge already lies past the destination's in the pour direction.
// ProceedWithOverlap when the strips, stacked from the source edge, would reach beyond it. Example
// for Top: source top 100, destination top 300, strips 250 tall gives s·(−200), which passes, then
// s·50 > 0, so ProceedWithOverlap.
GenieCheck checkGenie(RectEdge edge, const CGRect& source, const CGRect& destination, double total)
{
    const double s = sign(edge);
    const double sourceEdge = axis(edge, edgeSegment(edge, source).a);
    const double destinationEdge = axis(edge, edgeSegment(edge, destination).a);
    if (s * (sourceEdge - destinationEdge) > 0)
        return GenieCheck::Refuse;
    if (s * (sourceEdge + s * total - destinationEdge) > 0)
        return GenieCheck::ProceedWithOverlap;
    return GenieCheck::Proceed;
}

// Returns one transform list per strip, with one entry per frame. In each frame the far curve ends
// move across toward the destination's ends, the front slides from the source edge to the
// destination edge, and the strips are stacked from the front onward along the curves. Any part
// that lies past the destination edge is pressed into the destination's depth.
std::vector<std::vector<CATransform3D>> genieFrames(RectEdge edge, const CGRect& source, const CGRect& destination,
    const std::vector<CGSize>& stripSizes, double duration)
{
    const double s = sign(edge);
    const auto [sa, sb] = edgeSegment(edge, source);
    const auto [da, db] = edgeSegment(edge, destination);
    // The destination's extent along the axis: the room that overrunning strips are squeezed into.
    const double depth = extentAlongAxis(edge, CGRectStandardize(destination).size);
    double total = 0;
    for (const auto& size : stripSizes)
        total += extentAlongAxis(edge, size);

    std::vector<std::vector<CATransform3D>> frames(stripSizes.size());
    // For 0.5 s, lastFrame is 29, so frame i gets t = i/29 and the last frame lands at t = 1. A
    // non-finite duration, or one of 1/60 s or less, returns empty lists.
    const double lastFrame = kFramesPerSecond * duration - 1;
    if (!(lastFrame > 0) || !std::isfinite(lastFrame))
        return frames;
    const auto frameCount = static_cast<size_t>(kFramesPerSecond * duration);
    for (auto& list : frames)
        list.reserve(frameCount);

    // The strip at the edge the view pours through goes first.
    std::vector<size_t> order(stripSizes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Strips are cut in increasing coordinate order, so for Bottom and Right the last one cut is
    // at the front edge.
    if (s < 0)
        std::reverse(order.begin(), order.end());

    const auto winding = trapezoidWinding(edge);
    for (size_t i = 0; i < frameCount; ++i) {
        // Example: t = 0.35 gives curveProgress smoothstep(0.875) ≈ 0.957 and slideProgress
        // smoothstep(0.5) = 0.5.
        const double t = static_cast<double>(i) / lastFrame;
        const double curveProgress = smoothstep(t / kCurveEnd);
        const double slideProgress = smoothstep((t - kSlideStart) / (kCurveEnd - kSlideStart));

        // p1 and p2 are the curves' far ends: on the destination edge's axis line, moving across
        // from the source segment's ends to the destination's, clamped so they never overshoot.
        const CGPoint p1 = pointAt(edge, axis(edge, da),
            clampBetween(cross(edge, sa) + (cross(edge, da) - cross(edge, sa)) * curveProgress, cross(edge, sa), cross(edge, da)));
        const CGPoint p2 = pointAt(edge, axis(edge, db),
            clampBetween(cross(edge, sb) + (cross(edge, db) - cross(edge, sb)) * curveProgress, cross(edge, sb), cross(edge, db)));
        // The front's axis position, which runs from the source edge to the destination edge.
        double position = clampBetween(axis(edge, sa) + (axis(edge, da) - axis(edge, sa)) * slideProgress, axis(edge, sa), axis(edge, da));

        std::array<CGPoint, 4> corners;
        // The first strip's near corners lie on the two curves at the front position.
        corners[winding[0]] = curvePoint(edge, sa, p1, position);
        corners[winding[1]] = curvePoint(edge, sb, p2, position);
        for (size_t index : order) {
            const CGSize size = stripSizes[index];
            // A strip's far side lies its own extent further along, in the pour direction.
            const double end = position + s * extentAlongAxis(edge, size);
            const double over = s * (end - axis(edge, da));
            if (over <= 0) {
                corners[winding[2]] = curvePoint(edge, sa, p1, end);
                corners[winding[3]] = curvePoint(edge, sb, p2, end);
            } else {
                // Whatever has passed the edge is squeezed into the
                // destination in proportion to the view's whole extent.
                const double shift = depth * over / total * s;
                // Example: depth 40 and total 200, with a strip end 50 past the edge, places its
                // far corners 10 points into the destination.
                corners[winding[2]] = movedAlongAxis(edge, p1, shift);
                corners[winding[3]] = movedAlongAxis(edge, p2, shift);
            }
            // The winding has already placed the four points into their a, b, c, d slots.
            frames[index].push_back(transformOntoTrapezoid(size, { corners[0], corners[1], corners[2], corners[3] }));
            // The next strip starts where this one ended, so consecutive strips share corners.
            corners[winding[0]] = corners[winding[2]];
            corners[winding[1]] = corners[winding[3]];
            position = end;
        }
    }
    return frames;
}

// UIView applies transforms about its centre. This one puts the frame's top-left on destination's
// origin and scales each side to the destination's size. A zero width or height returns the
// identity before any division.
CGAffineTransform transformLayingFrameOntoRect(const CGRect& frame, const CGRect& destination)
{
    const double width = frame.size.width, height = frame.size.height;
    if (width == 0 || height == 0)
        return CGAffineTransformIdentity;
    auto transform = CGAffineTransformMakeTranslation(destination.origin.x - frame.origin.x, destination.origin.y - frame.origin.y);
    transform = CGAffineTransformTranslate(transform, -width / 2, -height / 2);
    transform = CGAffineTransformScale(transform, destination.size.width / width, destination.size.height / height);
    transform = CGAffineTransformTranslate(transform, width / 2, height / 2);
    return transform;
}

namespace {

// Thickness of each strip along the pour axis, in points.
constexpr double kStripExtent = 10;

struct Strip {
    std::shared_ptr<CALayer> layer;
    CGSize size;
};

// Renders the view hierarchy at its frame size and the screen's scale (scale 0), after pending
// updates. It returns null if there is no context or drawing fails, and the context is ended
// either way.
std::shared_ptr<UIImage> snapshotImage(UIView& view)
{
    UIGraphicsBeginImageContextWithOptions(view.frame().size, CGContext::Opaque::No, 0);
    std::shared_ptr<UIImage> image;
    if (UIGraphicsGetCurrentContext() && view.drawViewHierarchyInRect(view.bounds(), UIView::AfterScreenUpdates::Yes))
        image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Bands of 10 points across the axis the view pours along; the last may be
// narrower, and a band that cannot be cut is left out.
std::vector<Strip> cutStrips(const UIImage& image, RectEdge edge)
{
    const CGSize size = image.size();
    const double scale = image.scale();
    // Example: 95 points along y gives ceil(9.5) = 10 bands, the last cropped by the image edge to
    // 5 points.
    const auto count = static_cast<size_t>(std::ceil(extentAlongAxis(edge, size) / kStripExtent));
    std::vector<Strip> strips;
    strips.reserve(count);
    for (size_t j = 0; j < count; ++j) {
        const double offset = kStripExtent * static_cast<double>(j);
        const CGRect band = alongY(edge) ? CGRectMake(0, offset, size.width, kStripExtent) : CGRectMake(offset, 0, kStripExtent, size.height);
        // Cropping works in pixels, so the band is multiplied by the image scale. The strip size
        // is read back from the cropped bitmap, so a band cut short keeps its true size.
        auto bitmap = image.CGImage()->cropping(
            CGRectMake(band.origin.x * scale, band.origin.y * scale, band.size.width * scale, band.size.height * scale));
        if (!bitmap)
            continue;
        const CGSize stripSize { static_cast<double>(bitmap->width()) / scale, static_cast<double>(bitmap->height()) / scale };
        auto layer = CALayer::create();
        // With the anchor at the origin and the default position (0, 0), the transform pivots on
        // the layer's (0, 0) corner and its output lands in the container's coordinates.
        layer->setAnchorPoint(CGPointZero);
        layer->setBounds(CGRectMake(0, 0, stripSize.width, stripSize.height));
        layer->setContents(std::move(bitmap));
        layer->setContentsScale(scale);
        strips.push_back({ std::move(layer), stripSize });
    }
    return strips;
}

// Discrete mode shows each precomputed frame with no interpolation between them. Forward fill with
// removal off holds the last frame after the end, until the container is removed.
std::shared_ptr<CAKeyframeAnimation> stripAnimation(const std::vector<CATransform3D>& frames, double duration)
{
    auto animation = CAKeyframeAnimation::create("transform");
    animation->setDuration(duration);
    animation->setValues({ frames.begin(), frames.end() });
    animation->setCalculationMode(CAKeyframeAnimation::CalculationMode::Discrete);
    animation->setFillMode(CAAnimation::FillMode::Forwards);
    animation->setRemovedOnCompletion(false);
    return animation;
}

} // namespace

void genieCollapse(const std::shared_ptr<UIView>& view, double duration, const CGRect& destination, RectEdge edge)
{
    assertMainThread("genieCollapse");
    // Reset first so the snapshot and frame describe the untransformed view.
    view->setTransform(CGAffineTransformIdentity);
    auto image = snapshotImage(*view);
    if (!image) {
        Console::writeLine("could not snapshot view");
        return;
    }
    auto strips = cutStrips(*image, edge);

    // Worked out in the superview's space, where the strips are drawn.
    auto superview = view->superview();
    // destination is taken in the key window's coordinates, falling back to the view's own window.
    // It is converted into the superview's space when there is one.
    auto keyWindow = ViewUtils::activeKeyWindow();
    if (!keyWindow)
        keyWindow = view->window();
    const CGRect source = superview ? view->frame() : view->convertRect(view->bounds(), keyWindow);
    const CGRect target = superview ? superview->convertRectFrom(destination, keyWindow) : destination;

    // total feeds checkGenie; sizes go to genieFrames in cut order.
    std::vector<CGSize> sizes;
    double total = 0;
    for (const auto& strip : strips) {
        sizes.push_back(strip.size);
        total += extentAlongAxis(edge, strip.size);
    }
    const std::string name = consoleName(edge);
    // A refusal returns before anything is added or hidden; an overlap only warns.
    switch (checkGenie(edge, source, target, total)) {
    case GenieCheck::Refuse:
        Console::writeLine("Genie Effect ERROR: The distance between " + name + " edge of animated view and " + name
            + " edge of destination rect is incorrect. Animation will not be performed!");
        return;
    case GenieCheck::ProceedWithOverlap:
        Console::writeLine(std::string("Genie Effect Warning: The ") + consoleName(oppositeEdge(edge)) + " edge of animated view overlaps "
            + name + " edge of destination rect. Glitches may occur.");
        break;
    case GenieCheck::Proceed:
        break;
    }

    // The container sits just below the view, matching the superview's bounds and clipping.
    auto container = UIView::create(superview ? superview->bounds() : CGRectZero);
    // The strips are placed in the superview's coordinates; a superview
    // scrolled away from its origin must not shift them by its bounds origin.
    if (superview)
        container->setBounds(superview->bounds());
    container->setClipsToBounds(superview && superview->clipsToBounds());
    container->setBackgroundColor(UIColor::clearColor());
    if (superview)
        superview->insertSubviewBelow(container, view);
    for (const auto& strip : strips) {
        strip.layer->setEdgeAntialiasingMask(0);
        container->layer()->addSublayer(strip.layer);
    }
    const bool wasHidden = view->isHidden();
    // The view stays hidden while the strips play; its earlier hidden state is restored at
    // completion.
    view->setHidden(true);

    const auto frames = genieFrames(edge, source, target, sizes, duration);

    // The completion block runs once every animation added in this transaction has finished.
    CATransaction::begin();
    // The block keeps the container, and with it the strips, until the
    // animations have ended; the view is only referred to.
    CATransaction::setCompletionBlock([container, weakView = std::weak_ptr<UIView>(view), target, wasHidden] {
        container->removeFromSuperview();
        auto view = weakView.lock();
        if (!view)
            return;
        // The view ends laid onto the target rect by a transform, in superview space.
        view->setTransform(transformLayingFrameOntoRect(view->frame(), target));
        view->setHidden(wasHidden);
    });
    // frames holds one list per strip in cut order, so index j pairs each strip with its own
    // transforms.
    for (size_t j = 0; j < strips.size(); ++j)
        strips[j].layer->addAnimation(stripAnimation(frames[j], duration), "transform");
    CATransaction::commit();
}
