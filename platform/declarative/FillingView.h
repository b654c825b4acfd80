#pragma once

#include "platform/uikit/UIView.h"

#include <memory>

// A view whose subviews cover its bounds: each layout pass (which adding a
// subview or resizing asks for) gives them the bounds. The declarative host
// places its content in such views.
class FillingView : public UIView {
public:
    static std::shared_ptr<FillingView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "FillingView"; }
    void layoutSubviews() override;

private:
    using UIView::UIView;
};
