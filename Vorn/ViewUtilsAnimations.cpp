/*
 * Runs the module's three snapshot animations on the main queue. The two arcs look up their views
 * by tag, put a snapshot into a window and fly it along a cubic curve in an animation group that
 * keeps its final state. A transaction completion block then removes the snapshot and gives a
 * light haptic tap. The genie hands its view to genieCollapse instead.
 */
#include "Vorn/ViewUtils.h"

#include "Vorn/GenieEffect.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/services/UIImpactFeedbackGenerator.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGenieDuration = 1.5;
constexpr double kGenieSide = 40;
// This is the genie's target square: 40 points on a side, centred across the key window, with its
// top 200 points above the window's top edge.
constexpr double kGenieTop = -200;

constexpr double kArc1Rise = 100;
constexpr double kArc1Duration = 0.55;
// Fraction of the duration by which the scale and opacity keyframes reach their end values.
constexpr double kArc1KeyTime = 0.2;
constexpr const char* kArc1Key = "arcAndScaleAnimation";
// The arc's control point rises above the higher end by 0.8 times the horizontal distance.
constexpr double kArcRisePerDistance = 0.8;
constexpr double kArcDuration = 0.45;

CGPoint boundsCentre(const UIView& view)
{
    const CGRect bounds = view.bounds();
    return { CGRectGetMidX(bounds), CGRectGetMidY(bounds) };
}

void lightTap()
{
    UIImpactFeedbackGenerator(UIImpactFeedbackStyle::Light).impactOccurred();
}

template <class Animation>
void holdAtEnd(Animation& animation)
{
    animation.setFillMode(CAAnimation::FillMode::Forwards);
    animation.setRemovedOnCompletion(false);
}

std::shared_ptr<CAKeyframeAnimation> keyframes(const char* keyPath, std::vector<AnimationValue> values)
{
    auto animation = CAKeyframeAnimation::create(keyPath);
    animation->setDuration(kArc1Duration);
    animation->setValues(std::move(values));
    animation->setKeyTimes({ 0, kArc1KeyTime });
    holdAtEnd(*animation);
    return animation;
}

} // namespace

void ViewUtils::animateGenie(int node, double, double)
{
    DispatchQueue::main()->async(weakBind(self(), [node](ViewUtils& self) {
        auto view = self.viewForReactTag(node);
        if (!view)
            return;
        auto keyWindow = activeKeyWindow();
        if (!keyWindow)
            return;
        // For a 390-point-wide window the square sits at x 175, y -200, 40 by 40.
        const CGRect destination = CGRectMake((keyWindow->frame().size.width - kGenieSide) * 0.5, kGenieTop, kGenieSide, kGenieSide);
        genieCollapse(view, kGenieDuration, destination, RectEdge::Bottom);
    }));
}

void ViewUtils::animateArc1(int startNode, int endNode, bool hideStart)
{
    DispatchQueue::main()->async(weakBind(self(), [startNode, endNode, hideStart](ViewUtils& self) {
        auto start = self.viewForReactTag(startNode);
        auto end = self.viewForReactTag(endNode);
        if (!start || !end)
            return;
        auto keyWindow = activeKeyWindow();
        if (!keyWindow)
            return;
        // The start view is made opaque before the snapshot and is hidden after it only when
        // hideStart is set.
        start->setAlpha(1);
        auto snap = start->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No);
        if (!snap)
            return;
        keyWindow->addSubview(snap);
        if (hideStart)
            start->setAlpha(0);
        snap->setAlpha(0);

        const CGPoint s = start->convertPoint(boundsCentre(*start), nullptr);
        const CGPoint e = end->convertPoint(boundsCentre(*end), nullptr);
        const CGRect startBounds = start->bounds();
        const CGRect snapBounds = snap->bounds();
        // Centres the snapshot's frame on the start view's window centre, sized like the start
        // view.
        snap->setFrame(CGRectMake(s.x - snapBounds.size.width / 2, s.y - snapBounds.size.height / 2, startBounds.size.width, startBounds.size.height));

        // Both control points sit 100 points above the higher end, at a third and two thirds of
        // the way across. For s (50, 400) and e (300, 100) the top is 0 and the controls are
        // (133.3, 0) and (216.7, 0).
        const double top = std::min(e.y, s.y) - kArc1Rise;
        auto path = UIBezierPath::create();
        path->moveToPoint(s);
        path->addCurveToPoint(e, { s.x + (e.x - s.x) / 3, top }, { s.x + 2 * (e.x - s.x) / 3, top });

        auto position = CAKeyframeAnimation::create("position");
        position->setPath(path->CGPath());
        position->setDuration(kArc1Duration);
        holdAtEnd(*position);
        // A start view without width has nothing to scale from: it keeps its size.
        const double startWidth = startBounds.size.width;
        // A 60-point start and a 30-point end give a scale of 0.5.
        const double endScale = startWidth != 0 ? end->bounds().size.width / startWidth : 1;
        auto scale = keyframes("transform.scale", { 1.0, endScale });
        scale->setTimingFunctions({ CAMediaTimingFunction::named(CAMediaTimingFunction::Name::EaseOut) });
        auto opacity = keyframes("opacity", { 0.0, 1.0 });

        auto group = CAAnimationGroup::create();
        group->setAnimations({ position, scale, opacity });
        group->setDuration(kArc1Duration);
        holdAtEnd(*group);

        // The completion block is set before the group is added, so it belongs to this
        // transaction.
        CATransaction::begin();
        // The block holds the snapshot until it takes it off the screen.
        CATransaction::setCompletionBlock([snap] {
            snap->removeFromSuperview();
            lightTap();
        });
        snap->layer()->addAnimation(group, kArc1Key);
        CATransaction::commit();
    }));
}

void ViewUtils::animateArc(int node, double x, double y, double offsetX, double offsetY)
{
    DispatchQueue::main()->async(weakBind(self(), [node, x, y, offsetX, offsetY](ViewUtils& self) {
        // Any non-finite coordinate or offset drops the request before any view is touched.
        for (double value : { x, y, offsetX, offsetY })
            if (!std::isfinite(value))
                return;
        auto view = self.viewForReactTag(node);
        if (!view)
            return;
        auto window = view->window();
        if (!window)
            return;
        auto snap = view->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No);
        if (!snap)
            return;
        // The snapshot goes into the view's own window here, not the key window.
        window->addSubview(snap);

        // The start comes from the given x and y through convertPointFromWindow. The end is the
        // view's layer position in window coordinates, shifted by the offsets.
        const CGPoint s = window->convertPointFromWindow({ x, y }, nullptr);
        CGPoint e = view->convertPoint(view->layer()->position(), nullptr);
        e.x += offsetX;
        e.y += offsetY;
        snap->setAlpha(0);
        snap->layer()->setPosition(s);

        CATransaction::begin();
        // The block holds the snapshot until it takes it off the screen.
        CATransaction::setCompletionBlock([snap, weakView = std::weak_ptr<UIView>(view)] {
            lightTap();
            if (auto view = weakView.lock()) {
                if (auto superview = view->superview()) {
                    superview->setAlpha(1);
                    if (auto grandSuperview = superview->superview())
                        grandSuperview->setAlpha(1);
                }
            }
            snap->removeFromSuperview();
        });
        const double dx = e.x - s.x;
        // Both control points are this one point. For s (100, 500) and e (300, 200), dx is 200 and
        // the control is (200, 200 - 160) = (200, 40).
        const CGPoint control { s.x + dx * 0.5, std::min(e.y, s.y) - kArcRisePerDistance * std::abs(dx) };
        auto path = UIBezierPath::create();
        path->moveToPoint(s);
        path->addCurveToPoint(e, control, control);

        auto position = CAKeyframeAnimation::create("position");
        position->setPath(path->CGPath());
        auto opacity = CABasicAnimation::create("opacity");
        // With no from value, the opacity starts at the layer's current value, the 0 set above.
        opacity->setToValue(1.0);

        auto group = CAAnimationGroup::create();
        group->setAnimations({ position, opacity });
        group->setDuration(kArcDuration);
        holdAtEnd(*group);
        snap->layer()->addAnimation(group);
        CATransaction::commit();
    }));
}
