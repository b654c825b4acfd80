/*
 * Scrolls a scroll view so that a child's near or far edge sits `offset` points inside its visible
 * area. It converts the child's origin into the scroll view's coordinates and asks
 * scrollRectToVisible to show a strip one point thick there; findInParent passes its search to
 * findBy.
 */
#include "view-helpers/Scroller.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIScrollView.h"
#include "view-helpers/FindBy.h"

void Scroller::scrollToView(const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<UIView>& view, double offset,
    ScrollToEnd scrollToEnd, ScrollAnimation animated)
{
    assertMainThread("Scroller::scrollToView");
    auto superview = view ? view->superview() : nullptr;
    if (!superview || !scrollView)
        return;
    const CGRect childFrame = view->frame();
    const CGPoint origin = superview->convertPoint(childFrame.origin, scrollView);
    double x = origin.x - offset;
    double y = origin.y - offset;
    if (scrollToEnd == ScrollToEnd::Yes) {
        x += childFrame.size.width;
        y += childFrame.size.height;
    }
    const CGRect frame = scrollView->frame();
    const bool horizontal = scrollView->contentSize().width > frame.size.width;
    // The strip is as long as the frame, so only one offset shows it: a child at content y 1050
    // with offset 16 asks for y 1034, and contentOffset.y ends at 1034 unless the content runs out
    // first.
    const CGRect target = horizontal ? CGRectMake(x, 0, frame.size.width, 1) : CGRectMake(0, y, 1, frame.size.height);
    scrollView->scrollRectToVisible(target, animated == ScrollAnimation::Animated);
}

std::shared_ptr<UIView> Scroller::findInParent(const std::shared_ptr<UIView>& parent, const std::string& nativeID)
{
    return findBy(parent, nativeID);
}
