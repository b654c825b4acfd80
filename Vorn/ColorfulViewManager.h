#pragma once

#include "framework/ViewManager.h"

// Registers "ColorfulView", set up on the main queue, with its props
// `colors` (an array of colours), `speed` and `noise`. No events, no methods.
class ColorfulViewManager : public ViewManager {
public:
    ColorfulViewManager();

    bool requiresMainQueueSetup() const override { return true; }
    std::shared_ptr<UIView> view() override;
};
