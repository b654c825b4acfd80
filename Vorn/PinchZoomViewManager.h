#pragma once

#include "framework/ViewManager.h"

// Registers "PinchZoomView", a container with no props, events or methods
// of its own.
class PinchZoomViewManager : public ViewManager {
public:
    std::shared_ptr<UIView> view() override;
};
