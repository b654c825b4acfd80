#pragma once

#include "Vorn/ZoomableView.h"

// The zoomable container JavaScript places: zoomable from creation, and it
// looks for the scroll views to freeze once it is laid out inside them.
class PinchZoomView : public ZoomableView {
public:
    static std::shared_ptr<PinchZoomView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "PinchZoomView"; }

    void layoutSubviews() override;

protected:
    using ZoomableView::ZoomableView;

    void init() override;
};
