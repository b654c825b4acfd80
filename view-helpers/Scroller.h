#pragma once

#include <memory>
#include <string>

class UIScrollView;
class UIView;

// Which edge of the child the scroll keeps `offset` points inside the
// visible area: the near one (top or left) or the far one (bottom or right).
enum class ScrollToEnd { No, Yes };

enum class ScrollAnimation { Immediate, Animated };

// Brings a child of a scroll view into view. Main thread.
class Scroller {
public:
    // The scroll view counts as horizontal when its content is wider than its
    // frame, and then scrolls along x only; otherwise along y only. A child
    // without a superview (or none at all) scrolls nothing.
    static void scrollToView(const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<UIView>& view, double offset,
        ScrollToEnd scrollToEnd, ScrollAnimation animated);
    // findBy on `parent`; null for a null parent.
    static std::shared_ptr<UIView> findInParent(const std::shared_ptr<UIView>& parent, const std::string& nativeID);
};
