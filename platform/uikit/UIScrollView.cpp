/*
 * Implements a scroll view whose content offset is its bounds origin. Plain offset changes go
 * through moveContentOffset, which posts "contentOffset" only on a real change. Animated and
 * simulated-drag offsets step on main run loop frame callbacks that interpolate from the start
 * offset by clock time. The callback's token in m_animation is the one running animation: starting
 * another, setting the offset directly or destroying the view invalidates it.
 * m_animationIsUserScroll tells a drag from a programmatic animation, so disabling scrolling stops
 * only drags.
 */
#include "platform/uikit/UIScrollView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"

#include <algorithm>

namespace {

// Smoothstep: 0 at 0, 1 at 1 and flat at both ends; t = 0.25 gives 0.0625 * 2.5 = 0.15625, and t =
// 0.5 gives 0.5.
double easeInOut(double t)
{
    return t * t * (3 - 2 * t);
}

// The offset along one axis that shows [start, start + length] in a visible
// range of `visible` points that now begins at `offset`.
double revealOffset(double offset, double visible, double start, double length)
{
    // With offset 100 and visible 200, start 50 returns 50 (the start goes to the near edge);
    // start 250 with length 80 ends at 330, past 300, so 130 brings the end to the far edge;
    // length 300 returns the start.
    if (start < offset || length > visible)
        return start;
    if (start + length > offset + visible)
        return start + length - visible;
    return offset;
}

} // namespace

std::shared_ptr<UIScrollView> UIScrollView::create(CGRect frame)
{
    return adopt(new UIScrollView(frame));
}

UIScrollView::UIScrollView(CGRect frame)
    : UIView(frame)
{
    // As on the platform: the content shows only within the scroll view.
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    if (m_animation)
        m_animation->invalidate();
}

CGPoint UIScrollView::contentOffset() const
{
    assertMainThread("UIScrollView::contentOffset");
    return bounds().origin;
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    assertMainThread("UIScrollView::setContentOffset");
    // A plain set ends any running animation, so an animation's own final step, which calls this,
    // ends it too.
    if (m_animation) {
        m_animation->invalidate();
        m_animation.reset();
    }
    moveContentOffset(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    assertMainThread("UIScrollView::setContentOffset");
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    // The flag is set after animateContentOffset because that call replaces m_animation; a
    // programmatic animation keeps running when scrolling is disabled.
    animateContentOffset(offset, kScrollAnimationDuration, Curve::EaseInOut);
    m_animationIsUserScroll = false;
}

void UIScrollView::moveContentOffset(CGPoint offset)
{
    CGRect rect = bounds();
    const CGPoint old = rect.origin;
    // An unchanged offset neither sets the bounds nor notifies observers.
    if (old == offset)
        return;
    rect.origin = offset;
    setBounds(rect);
    // Posted after setBounds, so observers already read the new offset.
    didChangeValue("contentOffset", old, offset);
}

void UIScrollView::animateContentOffset(CGPoint offset, double duration, Curve curve)
{
    // The old callback is invalidated before its token is replaced, so two animations never step
    // the same view.
    if (m_animation)
        m_animation->invalidate();
    const CGPoint from = contentOffset();
    const double start = mediaTime();
    auto step = [from, offset, start, duration, curve](UIScrollView& view, double timestamp, double) {
        // With duration 0.3, a frame 0.15 s after start gives progress 0.5; a zero or negative
        // duration jumps to the target on the first frame.
        const double progress = duration > 0 ? std::clamp((timestamp - start) / duration, 0.0, 1.0) : 1.0;
        if (progress >= 1.0) {
            // Lands exactly on the target rather than an interpolated value.
            view.setContentOffset(offset); // ends the animation
            return;
        }
        const double t = curve == Curve::EaseInOut ? easeInOut(progress) : progress;
        view.moveContentOffset(CGPointMake(from.x + (offset.x - from.x) * t, from.y + (offset.y - from.y) * t));
    };
    // The token is kept so later offset changes, setScrollEnabled and the destructor can cancel
    // the frame callback.
    m_animation = RunLoop::main().addFrameCallback(weakBind(std::static_pointer_cast<UIScrollView>(self()), step));
}

CGSize UIScrollView::contentSize() const
{
    assertMainThread("UIScrollView::contentSize");
    return m_contentSize;
}

void UIScrollView::setContentSize(CGSize size)
{
    assertMainThread("UIScrollView::setContentSize");
    m_contentSize = size;
}

bool UIScrollView::isScrollEnabled() const
{
    assertMainThread("UIScrollView::isScrollEnabled");
    return m_scrollEnabled;
}

void UIScrollView::setScrollEnabled(bool enabled)
{
    assertMainThread("UIScrollView::setScrollEnabled");
    m_scrollEnabled = enabled;
    // Only a simulated drag stops; the offset stays wherever its last frame left it.
    if (!enabled && m_animation && m_animationIsUserScroll) {
        m_animation->invalidate();
        m_animation.reset();
    }
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const
{
    const CGSize size = bounds().size;
    // Content 1000 wide in a 320-wide view allows x from 0 to 680; content narrower than the view
    // allows only 0.
    const double maxX = std::max(0.0, m_contentSize.width - size.width);
    const double maxY = std::max(0.0, m_contentSize.height - size.height);
    return CGPointMake(std::clamp(offset.x, 0.0, maxX), std::clamp(offset.y, 0.0, maxY));
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated)
{
    assertMainThread("UIScrollView::scrollRectToVisible");
    // Standardized first, so a rectangle with negative width or height is revealed by its real
    // extent.
    const CGRect target = CGRectStandardize(rect);
    const CGRect visible = bounds();
    const CGPoint offset = clampedOffset(CGPointMake(
        revealOffset(visible.origin.x, visible.size.width, target.origin.x, target.size.width),
        revealOffset(visible.origin.y, visible.size.height, target.origin.y, target.size.height)));
    setContentOffset(offset, animated);
}

std::shared_ptr<UIRefreshControl> UIScrollView::refreshControl() const
{
    assertMainThread("UIScrollView::refreshControl");
    return m_refreshControl;
}

void UIScrollView::setRefreshControl(std::shared_ptr<UIRefreshControl> control)
{
    assertMainThread("UIScrollView::setRefreshControl");
    // Setting the same control, or null over null, changes nothing.
    if (control == m_refreshControl)
        return;
    auto old = std::move(m_refreshControl);
    m_refreshControl = std::move(control);
    // The old control leaves only if it is still this view's subview, not after it has moved
    // elsewhere.
    if (old && old->superview().get() == this)
        old->removeFromSuperview();
    if (m_refreshControl)
        insertSubview(m_refreshControl, 0);
}

void UIScrollView::simulateUserScroll(CGPoint offset, double duration)
{
    assertMainThread("UIScrollView::simulateUserScroll");
    if (!m_scrollEnabled)
        return;
    // The flag follows the call for the same reason as in the animated setContentOffset, so this
    // drag is the one disabling scrolling stops.
    animateContentOffset(clampedOffset(offset), duration, Curve::Linear);
    m_animationIsUserScroll = true;
}
