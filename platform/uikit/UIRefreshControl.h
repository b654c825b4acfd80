#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// The pull-to-refresh control a scroll view can carry (UIScrollView::setRefreshControl).
class UIRefreshControl : public UIView {
public:
    static std::shared_ptr<UIRefreshControl> create();

    std::string className() const override { return "UIRefreshControl"; }

protected:
    UIRefreshControl();
};
