#pragma once

#include "framework/ViewManager.h"

// Registers "FluidGradientReactView" with its props `blobs`, `highlights`
// (arrays of colours) and `isActive`. No events, no methods.
class FluidGradientReactViewManager : public ViewManager {
public:
    FluidGradientReactViewManager();

    std::shared_ptr<UIView> view() override;
};
