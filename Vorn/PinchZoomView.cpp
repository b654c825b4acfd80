/*
 * Creates the container on the main thread, turns zooming on in init, and searches for enclosing
 * scroll views after every layout.
 */
#include "Vorn/PinchZoomView.h"

#include "platform/foundation/Dispatch.h"

std::shared_ptr<PinchZoomView> PinchZoomView::create(CGRect frame)
{
    assertMainThread("PinchZoomView::create");
    return adopt(new PinchZoomView(frame));
}

void PinchZoomView::init()
{
    ZoomableView::init();
    setIsZoomable(true);
}

void PinchZoomView::layoutSubviews()
{
    ZoomableView::layoutSubviews();
    findParentScrollViews();
}
