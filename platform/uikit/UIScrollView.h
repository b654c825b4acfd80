#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// A view that shows a movable part of a larger content. As on the platform,
// the content offset is the origin of the view's bounds, so its subviews (the
// content) move on screen and in every coordinate conversion as it scrolls.
// Main thread only.
//
// "contentOffset" is observable: each change posts the old and new offset
// (std::any holding CGPoint) on the main thread, only when the value really
// changed. Setting the bounds directly moves the content too but posts nothing.
// It clips to its bounds unless told otherwise.
//
// Animated offsets move frame by frame on the main run loop over
// kScrollAnimationDuration of clock time and end exactly on the target; any
// later offset change, animated or not, replaces a running animation.
class UIScrollView : public UIView, public KeyValueObservable {
public:
    static constexpr double kScrollAnimationDuration = 0.3;

    static std::shared_ptr<UIScrollView> create(CGRect frame = CGRectZero);
    ~UIScrollView() override;

    std::string className() const override { return "UIScrollView"; }

    CGPoint contentOffset() const;
    // Not clamped to the content, as on the platform.
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const;
    void setContentSize(CGSize size);
    // Only the user's scrolling stops while disabled; code can still move the offset.
    bool isScrollEnabled() const;
    void setScrollEnabled(bool enabled);

    // Scrolls as little as needed to show `rect` (in content coordinates):
    // along each axis a rectangle outside the visible area is brought to the
    // nearer edge, and one larger than the visible area shows its start. The
    // offset stays within the content (from 0 to content size less bounds size).
    void scrollRectToVisible(CGRect rect, bool animated);

    // The control becomes the scroll view's backmost subview; the one it
    // replaces (or a null control) leaves the scroll view.
    std::shared_ptr<UIRefreshControl> refreshControl() const;
    void setRefreshControl(std::shared_ptr<UIRefreshControl> control);

    // The user drags the content: the offset moves evenly, frame by frame,
    // to `offset` (kept within the content) over `duration` seconds of clock
    // time. Nothing happens while scrolling is disabled, and disabling it
    // stops a drag under way.
    void simulateUserScroll(CGPoint offset, double duration);

protected:
    explicit UIScrollView(CGRect frame);

private:
    enum class Curve { EaseInOut, Linear };

    void moveContentOffset(CGPoint offset);
    void animateContentOffset(CGPoint offset, double duration, Curve curve);
    CGPoint clampedOffset(CGPoint offset) const;

    CGSize m_contentSize;
    bool m_scrollEnabled = true;
    std::shared_ptr<UIRefreshControl> m_refreshControl;
    std::shared_ptr<RunLoop::FrameToken> m_animation;
    bool m_animationIsUserScroll = false;
};
