/*
 * Implements the finger tracking shared by all recognisers, plus tap, pinch and pan. receiveTouch
 * keeps the list of fingers down and their centre and passes each phase to the subclass hooks
 * while the state is still undecided. It then drops lifted fingers and returns to Possible when
 * done. Subclasses move the state through setState, which asks the delegate before beginning and
 * sends actions to the live targets. Pan measures the centre against an origin that shifts as
 * fingers join or lift, so the translation does not jump.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const
{
    auto touchWindow = window.lock();
    // Falls back to window coordinates when no view is given or the window has gone, since the
    // conversion needs a live window.
    if (!view || !touchWindow)
        return locationInWindow;
    return view->convertPointFrom(locationInWindow, touchWindow);
}

std::shared_ptr<UIView> UIGestureRecognizer::view() const
{
    assertMainThread("UIGestureRecognizer::view");
    return m_view.lock();
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    assertMainThread("UIGestureRecognizer::setEnabled");
    // std::exchange returns the old value, so interrupt runs only on a change from true to false;
    // disabling twice or enabling does nothing more.
    if (std::exchange(m_enabled, enabled) && !enabled)
        interrupt();
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const
{
    assertMainThread("UIGestureRecognizer::locationInView");
    // A throwaway touch built from the last centre and window lets this reuse
    // UITouch::locationInView, including its window fallback.
    UITouch at;
    at.locationInWindow = m_lastLocation;
    at.window = m_lastWindow;
    return at.locationInView(view);
}

void UIGestureRecognizer::receiveTouch(const UITouch& touch)
{
    assertMainThread("UIGestureRecognizer::receiveTouch");
    if (!m_enabled)
        return;
    auto self = shared_from_this(); // a target may drop the recogniser
    auto found = std::find_if(m_touches.begin(), m_touches.end(), [&touch](const UITouch& down) { return down.identifier == touch.identifier; });
    if ((touch.phase == UITouchPhase::Began) != (found == m_touches.end()))
        return; // a finger that was never ours, or one already down
    // A new finger is appended so touches() stays in touch-down order; a known one is overwritten
    // with its latest phase and location.
    if (found == m_touches.end())
        m_touches.push_back(touch);
    else
        *found = touch;
    // Averages the window locations of the fingers down, dividing each term by the count: fingers
    // at (0,0) and (10,20) give (5,10). The list cannot be empty because the touch was just
    // stored.
    CGPoint centre = CGPointZero;
    for (const auto& down : m_touches) {
        centre.x += down.locationInWindow.x / static_cast<double>(m_touches.size());
        centre.y += down.locationInWindow.y / static_cast<double>(m_touches.size());
    }
    m_lastLocation = centre;
    m_lastWindow = touch.window;

    // Once the state is Ended, Cancelled or Failed, later phases only update the finger list until
    // the last finger lifts.
    const bool deciding = m_state == UIGestureRecognizerState::Possible || m_state == UIGestureRecognizerState::Began
        || m_state == UIGestureRecognizerState::Changed;
    // Each hook gets a one-element vector with the current touch; the whole set is in touches().
    const std::vector<UITouch> touches { touch };
    if (deciding) {
        switch (touch.phase) {
        case UITouchPhase::Began:
            touchesBegan(touches);
            break;
        case UITouchPhase::Moved:
            touchesMoved(touches);
            break;
        case UITouchPhase::Ended:
            touchesEnded(touches);
            break;
        case UITouchPhase::Cancelled:
            touchesCancelled(touches);
            break;
        }
    }
    // Removal comes after the hook so that touchesEnded and touchesCancelled still find the
    // lifting finger in touches().
    if (touch.phase == UITouchPhase::Ended || touch.phase == UITouchPhase::Cancelled)
        std::erase_if(m_touches, [&touch](const UITouch& down) { return down.identifier == touch.identifier; });
    resetIfDone();
}

void UIGestureRecognizer::touchesBegan(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesMoved(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesEnded(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::reset()
{
    // Resets only the base state; subclasses clear their own measurements after calling this.
    m_state = UIGestureRecognizerState::Possible;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    assertMainThread("UIGestureRecognizer::setState");
    // Ended counts as beginning too, so a tap that goes straight from Possible to Ended also asks
    // the delegate first; a refusal turns either state into Failed.
    const bool begins = state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended;
    if (m_state == UIGestureRecognizerState::Possible && begins) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->gestureRecognizerShouldBegin(*this))
            state = UIGestureRecognizerState::Failed;
    }
    m_state = state;
    // Nothing is sent for Possible or Failed; every other state, including a repeated Changed,
    // sends the actions.
    if (state != UIGestureRecognizerState::Possible && state != UIGestureRecognizerState::Failed)
        sendActions();
}

void UIGestureRecognizer::sendActions()
{
    // Keeps this recogniser alive while the actions run, in case a target releases its last owner.
    auto self = shared_from_this();
    // Expired targets are pruned first, although the lambda built in addTarget would skip them
    // anyway.
    std::erase_if(m_targets, [](const Target& target) { return target.target.expired(); });
    // A copy: an action may add targets.
    for (const auto& target : std::vector(m_targets))
        target.send(*this);
}

void UIGestureRecognizer::interrupt()
{
    auto self = shared_from_this();
    // A gesture under way reports Cancelled to its targets; in any other state it is dropped
    // without actions.
    if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    // With the list cleared, later phases of those fingers fail the check in receiveTouch and are
    // ignored.
    m_touches.clear();
    reset();
}

void UIGestureRecognizer::resetIfDone()
{
    // Waits for the last finger to lift, and never resets a gesture that is in Began or Changed.
    if (m_touches.empty() && m_state != UIGestureRecognizerState::Began && m_state != UIGestureRecognizerState::Changed)
        reset();
}

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::create()
{
    assertMainThread("UITapGestureRecognizer::create");
    // The constructor is protected, so make_shared cannot reach it, but new inside the class can.
    return std::shared_ptr<UITapGestureRecognizer>(new UITapGestureRecognizer);
}

bool UITapGestureRecognizer::movedTooFar(const UITouch& touch) const
{
    // Straight-line distance from the touch-down point: a move of (6, 8) is exactly 10, which is
    // not more than 10, so it still counts as a tap.
    return std::hypot(touch.locationInWindow.x - m_start.x, touch.locationInWindow.y - m_start.y) > kAllowableMovement;
}

void UITapGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches)
{
    // touches() already includes the new finger, so a second finger makes the size 2 and fails the
    // tap.
    if (this->touches().size() > 1) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_start = touches.front().locationInWindow;
}

void UITapGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches)
{
    // Fails as soon as the finger strays too far, without waiting for it to lift.
    if (movedTooFar(touches.front()))
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches)
{
    // Lifting within range goes from Possible straight to Ended, which also asks the delegate.
    setState(movedTooFar(touches.front()) ? UIGestureRecognizerState::Failed : UIGestureRecognizerState::Ended);
}

void UITapGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
    setState(UIGestureRecognizerState::Failed);
}

namespace {

bool isUnderWay(UIGestureRecognizerState state)
{
    return state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed;
}

} // namespace

std::shared_ptr<UIPinchGestureRecognizer> UIPinchGestureRecognizer::create()
{
    assertMainThread("UIPinchGestureRecognizer::create");
    return std::shared_ptr<UIPinchGestureRecognizer>(new UIPinchGestureRecognizer);
}

bool UIPinchGestureRecognizer::isPinchFinger(const UITouch& touch) const
{
    const auto& down = touches();
    // Only the first two fingers in touch-down order form the pinch; moves and lifts of a third
    // are ignored.
    for (size_t i = 0; i < std::min<size_t>(down.size(), 2); ++i) {
        if (down[i].identifier == touch.identifier)
            return true;
    }
    return false;
}

double UIPinchGestureRecognizer::fingerDistance() const
{
    const auto& down = touches();
    // Requires at least two fingers down; each caller checks the count first.
    return std::hypot(down[1].locationInWindow.x - down[0].locationInWindow.x, down[1].locationInWindow.y - down[0].locationInWindow.y);
}

void UIPinchGestureRecognizer::touchesBegan(const std::vector<UITouch>&)
{
    // Measured when the second finger joins; a third finger leaves it alone because the count is
    // then 3.
    if (touches().size() == 2 && state() == UIGestureRecognizerState::Possible)
        m_startDistance = fingerDistance();
}

void UIPinchGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches)
{
    if (this->touches().size() < 2 || !isPinchFinger(touches.front()))
        return;
    const double distance = fingerDistance();
    // A zero start distance means the fingers touched at one point or the pinch was reset, so the
    // first move supplies the distance to compare with instead of a division by zero.
    if (m_startDistance == 0) {
        m_startDistance = distance;
        return;
    }
    // Example: fingers 100 apart at the start and 150 apart now give a scale of 1.5. An unchanged
    // distance does not begin the pinch.
    const double scale = distance / m_startDistance;
    if (state() == UIGestureRecognizerState::Possible && scale == 1)
        return;
    m_scale = scale;
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Began : UIGestureRecognizerState::Changed);
}

void UIPinchGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches)
{
    if (!isPinchFinger(touches.front()))
        return;
    if (isUnderWay(state()))
        setState(UIGestureRecognizerState::Ended);
    else
        m_startDistance = 0; // the next pair of fingers measures afresh
}

void UIPinchGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
    // A cancelled finger cancels a pinch under way and fails one not yet begun, whichever finger
    // it was.
    setState(isUnderWay(state()) ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIPinchGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    // Forgetting the start distance makes the next pair of fingers measure afresh, and the scale
    // reads 1 again.
    m_startDistance = 0;
    m_scale = 1;
}

std::shared_ptr<UIPanGestureRecognizer> UIPanGestureRecognizer::create()
{
    assertMainThread("UIPanGestureRecognizer::create");
    return std::shared_ptr<UIPanGestureRecognizer>(new UIPanGestureRecognizer);
}

namespace {

// A vector (not a point) from `view`'s coordinates to its window's.
CGPoint vectorToWindow(CGPoint vector, const std::shared_ptr<UIView>& view)
{
    // Converts both the zero point and the vector's tip and subtracts, so the offset between the
    // coordinate spaces cancels and only the difference in scale remains.
    if (!view)
        return vector;
    const CGPoint from = view->convertPoint(CGPointZero, nullptr);
    const CGPoint to = view->convertPoint(vector, nullptr);
    return CGPointMake(to.x - from.x, to.y - from.y);
}

CGPoint vectorFromWindow(CGPoint vector, const std::shared_ptr<UIView>& view)
{
    if (!view)
        return vector;
    const CGPoint from = view->convertPointFrom(CGPointZero, nullptr);
    const CGPoint to = view->convertPointFrom(vector, nullptr);
    return CGPointMake(to.x - from.x, to.y - from.y);
}

} // namespace

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const
{
    assertMainThread("UIPanGestureRecognizer::translationInView");
    // m_translation is kept in window coordinates and converted only when it is read.
    return vectorFromWindow(m_translation, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIPanGestureRecognizer::setTranslation");
    m_translation = vectorToWindow(translation, view);
    // Rebases the origin so that the centre minus the origin equals the new translation: with the
    // centre at (50,50) and the translation set to zero, the origin becomes (50,50). With no
    // finger down, the old origin stands in for the centre.
    const CGPoint now = touches().empty() ? m_origin : centre();
    m_origin = CGPointMake(now.x - m_translation.x, now.y - m_translation.y);
}

CGPoint UIPanGestureRecognizer::centre(std::optional<long> without) const
{
    CGPoint sum = CGPointZero;
    double count = 0;
    for (const auto& down : touches()) {
        // An empty optional equals no identifier, so by default no finger is left out.
        if (down.identifier == without)
            continue;
        sum.x += down.locationInWindow.x;
        sum.y += down.locationInWindow.y;
        ++count;
    }
    // If every finger is left out, the zero point is returned instead of dividing by zero.
    return count == 0 ? sum : CGPointMake(sum.x / count, sum.y / count);
}

void UIPanGestureRecognizer::follow(CGPoint centre)
{
    m_translation = CGPointMake(centre.x - m_origin.x, centre.y - m_origin.y);
}

void UIPanGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches)
{
    // For the first finger, the origin is where it touched and there is no translation yet.
    if (this->touches().size() == 1) {
        m_origin = centre();
        m_translation = CGPointZero;
        return;
    }
    // The centre jumps as a finger joins; the origin jumps with it.
    const CGPoint before = centre(touches.front().identifier);
    const CGPoint after = centre();
    m_origin.x += after.x - before.x;
    m_origin.y += after.y - before.y;
}

void UIPanGestureRecognizer::touchesMoved(const std::vector<UITouch>&)
{
    follow(centre());
    // A move that leaves the centre in place does not begin the pan.
    if (state() == UIGestureRecognizerState::Possible && m_translation == CGPointZero)
        return;
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Began : UIGestureRecognizerState::Changed);
}

void UIPanGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches)
{
    // For a finger that is not the last one, the origin shifts by the centre's jump from with it
    // to without it, which mirrors touchesBegan.
    if (this->touches().size() > 1) {
        const CGPoint with = centre();
        const CGPoint without = centre(touches.front().identifier);
        m_origin.x += without.x - with.x;
        m_origin.y += without.y - with.y;
        return;
    }
    // When the last finger lifts, a pan under way takes its final translation and ends. One that
    // never began stays Possible and resets after the finger is removed.
    if (isUnderWay(state())) {
        follow(centre());
        setState(UIGestureRecognizerState::Ended);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
    // A cancelled finger cancels a pan under way and fails one not yet begun.
    setState(isUnderWay(state()) ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    m_origin = CGPointZero;
    m_translation = CGPointZero;
}
